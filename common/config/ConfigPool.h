/*
 * Declares the pool that serves configuration objects from one parsed document. Document, folder
 * and callback are fixed at construction, and the list of prototypes is the only state that
 * changes later.
 */
#pragma once

#include "common/config/IConfigPool.h"
#include "common/config/JsonDocument.h"
#include "common/threads/Mutex.h"

namespace velora::common {

/// The pool over one JSON document.
class ConfigPool final : public IConfigPool
{
public:
    ConfigPool(JsonDocument document, String const& directory, IApplicationCallback* callback)
        : document_(std::move(document)), directory_(directory), callback_(callback)
    {}

    String getFullPath(String const& file) const override;
    ResultCode registerPrototype(char const* owner, char const* key,
                                 SharedPtr<ITopLevelConfig> const& prototype) override;
    ResultCode getConfigByName(char const* owner, char const* key, String const& name,
                               SharedPtr<ITopLevelConfig>& config) const override;
    ResultCode getConfigByIndex(char const* owner, char const* key, int index,
                                SharedPtr<ITopLevelConfig>& config) const override;
    int getConfigCount(char const* owner, char const* key) const override;

private:
    // Owner and key together identify an entry, so two components can each have a prototype of
    // their own for the same key.
    struct sRegistration
    {
        String owner;
        String key;
        SharedPtr<ITopLevelConfig> prototype;
    };

    /// -1 when there is none.
    int indexOfRegistration_(char const* owner, char const* key) const ZQ_REQUIRES(mutex_);
    // Takes the mutex itself, so it must not be called with the mutex held. Empty when there is no
    // registration.
    SharedPtr<ITopLevelConfig> findPrototype_(char const* owner, char const* key) const;

    /// Builds the first object under `key` that `isWanted(index, json)` and that can be built.
    template <class Predicate>
    ResultCode fetch_(char const* owner, char const* key, Predicate isWanted, SharedPtr<ITopLevelConfig>& config) const;

    // Const for the pool's whole life, which is why fetches read it without the lock.
    JsonDocument const document_;
    String const directory_;
    // Not owned, and may be null; it is passed on to each prototype that is registered.
    IApplicationCallback* const callback_;

    // Mutable because the const fetches lock it too.
    mutable Mutex mutex_;
    Array<sRegistration> registrations_ ZQ_GUARDED_BY(mutex_);
};

} // namespace velora::common
