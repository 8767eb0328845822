#pragma once

#include "common/config/ITopLevelConfig.h"
#include "common/text/String.h"

namespace velora::common {

/// The JSON objects of one configuration, listed under their top-level keys. A component (the `owner`) registers a
/// prototype for a key, and each of its fetches then clones that prototype from the JSON; nothing is cached.
///
/// Every operation may be called from any thread, and no lock is held while a prototype clones itself. The objects
/// handed out may outlive the pool. A failed fetch leaves `config` alone.
class IConfigPool
{
public:
    /// The absolute path of `file` as seen from the configuration's folder, and that folder for an empty name. Invalid
    /// when `file` is, or when there is no memory.
    virtual String getFullPath(String const& file) const = 0;

    /// Replaces the prototype that `owner` registered for `key` before. Fails for an empty pointer.
    virtual ResultCode registerPrototype(char const* owner, char const* key,
                                         SharedPtr<ITopLevelConfig> const& prototype) = 0;

    /// The first object with this "name" that can be built.
    virtual ResultCode getConfigByName(char const* owner, char const* key, String const& name,
                                       SharedPtr<ITopLevelConfig>& config) const = 0;

    /// `index` counts in document order.
    virtual ResultCode getConfigByIndex(char const* owner, char const* key, int index,
                                        SharedPtr<ITopLevelConfig>& config) const = 0;

    /// Counts also the objects that cannot be built; 0 while `owner` has no prototype for `key`.
    virtual int getConfigCount(char const* owner, char const* key) const = 0;

    virtual ~IConfigPool() = default;
};

} // namespace velora::common
