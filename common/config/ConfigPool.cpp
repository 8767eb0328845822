/*
 * Looks up JSON objects by key and builds configuration objects from them. Both getters go through
 * `fetch_`, which finds the prototype registered for the owner and key, walks the objects under
 * that key and has the prototype clone itself from the one wanted. Only the registrations change
 * after construction, so the lock covers them alone and is released before any cloning starts.
 */
#include "common/config/ConfigPool.h"

#include "common/config/IConfigPath.h"
#include "common/files/Path.h"

namespace velora::common {
namespace {

/// The objects under one top-level key. A value that is no array counts as a list of one.
class ObjectList
{
public:
    ObjectList(JsonDocument const& document, char const* key) : value_(document.root().member(key)) {}

    JsonHandle::Iterator begin() const
    {
        return value_.isArray() ? value_.begin() : JsonHandle::Iterator(value_.getJsonObject());
    }

    // For a single value the end is one step past `begin()`, so a loop runs exactly once. An
    // absent key has no node to step from and takes the handle's own end.
    JsonHandle::Iterator end() const { return value_.isArray() || !value_.isValid() ? value_.end() : ++begin(); }

private:
    JsonHandle value_;
};

// Tells a prototype where its object stands, such as "module_config[2]"; a value outside an array
// gets index 0. It borrows the pool and the key and lives only as long as the `clone` call that
// receives it.
class ObjectPlace final : public IConfigPath
{
public:
    ObjectPlace(IConfigPool const& pool, char const* key, int index) : pool_(pool), key_(key), index_(index) {}

    String getFullPath(String const& file) const override { return pool_.getFullPath(file); }
    String getObjectPath() const override { return String::format("%s[%i]", key_, index_); }

private:
    IConfigPool const& pool_;
    char const* key_;
    int index_;
};

} // namespace

String ConfigPool::getFullPath(String const& file) const
{
    if (file == "")
        return directory_;
    String fullPath;
    // A failed join gives an invalid string, never a partly built path.
    return Path::getFullFilePath(directory_, file, fullPath) == RC_OK ? fullPath : String::sharedInvalid();
}

ResultCode ConfigPool::registerPrototype(char const* owner, char const* key,
                                         SharedPtr<ITopLevelConfig> const& prototype)
{
    sRegistration const registration{owner, key, prototype};
    // The strings are checked before anything is stored, so a registration with an invalid owner
    // or key never enters the list.
    if (!prototype || !registration.owner.isValid() || !registration.key.isValid())
        return RC_ERROR;
    // Done before the prototype is in the list, so that no fetch can clone it while it still lacks
    // the callback.
    prototype->setApplicationCallback(callback_);

    // Search and store share one lock; otherwise two threads could both miss the same pair and
    // append it twice.
    ScopedLock const lock(mutex_);
    bool ok = true;
    if (int const index = indexOfRegistration_(owner, key); index >= 0)
        registrations_.set(index, registration, &ok);
    else
        registrations_.append(registration, &ok);
    registrations_.setValid(); // a failure must not take the earlier registrations with it
    return toResult(ok);
}

template <class Predicate>
ResultCode ConfigPool::fetch_(char const* owner, char const* key, Predicate isWanted,
                              SharedPtr<ITopLevelConfig>& config) const
{
    SharedPtr<ITopLevelConfig> const prototype = findPrototype_(owner, key);
    if (!prototype)
        return RC_ERROR;

    // Stays a failure when no object is wanted, as with an unknown name or an index out of range.
    ResultCode result = RC_ERROR;
    int index = 0;
    for (JsonHandle const json : ObjectList(document_, key)) {
        // A wanted object that cannot be built does not end the search: if the first of two
        // objects with the same name fails, the second is tried. When all fail, the result is that
        // of the last attempt.
        if (isWanted(index, json))
            result = prototype->clone(json, ObjectPlace(*this, key, index), config);
        if (result == RC_OK)
            break;
        ++index;
    }
    return result;
}

ResultCode ConfigPool::getConfigByName(char const* owner, char const* key, String const& name,
                                       SharedPtr<ITopLevelConfig>& config) const
{
    auto const hasName = [&name](int /*index*/, JsonHandle json) {
        JsonHandle const given = json.member("name");
        // An object whose "name" is missing or no string never matches.
        return given.isString() && name == given.text();
    };
    return fetch_(owner, key, hasName, config);
}

ResultCode ConfigPool::getConfigByIndex(char const* owner, char const* key, int index,
                                        SharedPtr<ITopLevelConfig>& config) const
{
    auto const hasIndex = [index](int candidate, JsonHandle /*json*/) { return candidate == index; };
    return fetch_(owner, key, hasIndex, config);
}

int ConfigPool::getConfigCount(char const* owner, char const* key) const
{
    if (!findPrototype_(owner, key))
        return 0;
    int count = 0;
    for ([[maybe_unused]] JsonHandle const json : ObjectList(document_, key))
        ++count;
    return count;
}

int ConfigPool::indexOfRegistration_(char const* owner, char const* key) const
{
    for (int index = 0; index < registrations_.count(); ++index) {
        if (registrations_[index].owner == owner && registrations_[index].key == key)
            return index;
    }
    return -1;
}

SharedPtr<ITopLevelConfig> ConfigPool::findPrototype_(char const* owner, char const* key) const
{
    ScopedLock const lock(mutex_);
    int const index = indexOfRegistration_(owner, key);
    // Returns a shared pointer of the caller's own, so the prototype survives being replaced after
    // the lock is released.
    return index >= 0 ? registrations_[index].prototype : SharedPtr<ITopLevelConfig>();
}

} // namespace velora::common
