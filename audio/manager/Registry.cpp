// The providers, by name.
#include "audio/manager/AudioManagerImpl.h"
#include "audio/manager/StructuralCall.h"

namespace velora::audio {

using common::ScopedLock;
using common::StringConst;

ResultCode AudioManagerImpl::registerSourceProvider(char const* name, IAudioSourceProvider const* provider)
{
    // `__func__` is taken here so that the log and the structural call carry the public method's
    // name and not the template's.
    return register_<sSourceSide>(__func__, name, provider);
}

ResultCode AudioManagerImpl::registerSinkProvider(char const* name, IAudioSinkProvider const* provider)
{
    return register_<sSinkSide>(__func__, name, provider);
}

ResultCode AudioManagerImpl::unregisterSourceProvider(char const* name, IAudioSourceProvider const* provider)
{
    return unregister_<sSourceSide>(__func__, name, provider);
}

ResultCode AudioManagerImpl::unregisterSinkProvider(char const* name, IAudioSinkProvider const* provider)
{
    return unregister_<sSinkSide>(__func__, name, provider);
}

template <class Side>
ResultCode AudioManagerImpl::register_(char const* operation, char const* name, typename Side::Provider const* provider)
{
    using Opposite = typename Side::Opposite;

    StructuralCall const call(operation);
    if (!call)
        return RC_ERROR;
    // Registering ends no scenario, so `activationMutex_` is not taken, unlike in `unregister_`.
    ScopedLock const lock(managerMutex_);
    LogScopeBlock const trace(managerLog(), operation, kTraceRegistration);
    StringConst const borrowed(name);
    if (borrowed.isEmpty() || provider == nullptr)
        return LOG_FAILURE(managerLog(), "%s(): param check failed.", operation);

    ProviderTable<Side>& table = providers_<Side>();
    // An existing entry is never replaced, not even when the same provider registers twice.
    if (table.contains(borrowed))
        return LOG_FAILURE(
            managerLog(),
            "%s(): failed to register %s provider \"%s\". A %s provider using this name is already present.", operation,
            Side::kEnd, name, Side::kEnd);
    // A source and a sink may share a name only if they belong together. When source "mixer" is
    // present, sink "mixer" is accepted only if that source answers that it knows this sink
    // provider. An unknown name yields a null provider and passes.
    auto const* const namesake = providers_<Opposite>().getFirst(borrowed).getValue().provider;
    if (namesake != nullptr && !(namesake->*Opposite::kKnowsOtherHalf)(provider))
        return LOG_FAILURE(managerLog(), "%s(): failed to register %s provider \"%s\". Name is already in use.",
                           operation, Side::kEnd, name);

    String const key(name);
    // `stored` carries both possible failures, the copy of the name and the insertion. The table
    // is set valid again in either case, so a lack of memory costs this registration and not the
    // whole table.
    bool stored = key.isValid();
    if (stored)
        table.insert(key, {provider}, &stored);
    table.setValid();
    if (!stored)
        return LOG_FAILURE(managerLog(), "%s(): storing %s provider \"%s\" failed.", operation, Side::kEnd, name);
    LOG_INFO(managerLog(), "%s(): %s provider \"%s\" registered.", operation, Side::kEnd, name);
    return RC_OK;
}

template <class Side>
ResultCode AudioManagerImpl::unregister_(char const* operation, char const* name,
                                         typename Side::Provider const* provider)
{
    // Only a module's destructor comes here, and the module goes whatever the answer. So this is part of its life, let
    // in also from a callback, as the manager's own destructions are; what ending its scenarios calls back is not.
    StructuralCall::ModuleLife const going;
    // Must follow `going`, which marks what comes as part of the module's life. The outcome is not
    // tested as in `register_`, since the module goes anyway.
    StructuralCall const call(operation);
    ScopedLock const serialised(activationMutex_);
    ScopedLock const lock(managerMutex_);
    LogScopeBlock const trace(managerLog(), operation, kTraceRegistration);
    StringConst const borrowed(name);
    if (borrowed.isEmpty() || provider == nullptr)
        return LOG_FAILURE(managerLog(), "%s(): param check failed.", operation);

    ProviderTable<Side>& table = providers_<Side>();
    // A copy, so it stays usable whatever happens to the table below. Comparing the pointer keeps
    // one provider from removing another that holds the name; a missing name gives null, which
    // cannot equal `provider` here.
    sRegistration<Side> const registration = table.getFirst(borrowed).getValue();
    if (registration.provider != provider)
        return LOG_FAILURE(managerLog(), "%s(): %s provider \"%s\" not found.", operation, Side::kEnd, name);

    // A module is freed after its second attempt, so that one must leave no trace of it, whatever its neighbours say.
    eOnFailure const onFailure = registration.failedToLeave ? eOnFailure::Forget : eOnFailure::Keep;
    ResultCode const rc = endScenariosOf_<Side>(operation, borrowed, onFailure);

    // Looked up only after the scenarios have ended, because that can destroy modules with the
    // mutex open, and their unregistering changes the table.
    auto position = table.getFirst(borrowed);
    if (rc != RC_OK) {
        // The entry stays and is marked as having failed to leave. The next attempt reads that
        // mark and runs with `Forget` instead of `Keep`.
        if (position.isValid())
            table.insert(position.getKey(), {provider, true});
        return rc;
    }
    table.erase(position);
    LOG_INFO(managerLog(), "%s(): %s provider \"%s\" unregistered.", operation, Side::kEnd, name);
    return RC_OK;
}

/// A scenario that fails to deactivate stays prepared: its records are the only way to the connections that are left.
template <class Side>
ResultCode AudioManagerImpl::endScenariosOf_(char const* operation, String const& provider, eOnFailure onFailure)
{
    ResultCode result = RC_OK;
    // The search continues from the serial of the scenario just handled. Starting afresh would
    // find one that stays prepared again and again, and the loop would not end. `user` keeps the
    // record alive after it has left the list, so its serial can still be read.
    for (Scenario user = findUserOf_<Side>(provider); user; user = findUserOf_<Side>(provider, user->serial)) {
        if (user->isActive) {
            LOG_WARNING(managerLog(), "%s(): %s provider \"%s\" is used in the currently active scenario \"%s\"!!",
                        operation, Side::kEnd, provider.printable(), user->name.printable());
            // A failure is noted but does not end the loop, so the provider's other scenarios are
            // still dealt with.
            reportFailure(result, deactivate_(user, onFailure));
            if (user->isActive || !user->explicitlyPrepared)
                continue;
        }
        LOG_WARNING(managerLog(), "%s(): %s provider \"%s\" is used in the prepared scenario \"%s\".", operation,
                    Side::kEnd, provider.printable(), user->name.printable());
        // Reached by scenarios that were inactive and by those just deactivated. With `true`, the
        // host's later `unPrepareScenarios` for a scenario it prepared still succeeds once.
        unprepareScenario_(user, true);
    }
    return result;
}

} // namespace velora::audio
