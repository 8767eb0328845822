// From a scenario's paths to its connection records, and back. Nothing is connected here.
#include "audio/manager/AudioManagerImpl.h"
#include "audio/manager/StructuralCall.h"

namespace velora::audio {
namespace {

using common::ScopedLock;

ResultCode failPreparation(String const& name)
{
    return LOG_FAILURE(managerLog(), "prepareScenarios_(): failed to prepare scenario \"%s\".", name.printable());
}

ResultCode refuseSecondUse(String const& name, char const* side, char const* end)
{
    return LOG_FAILURE(
        managerLog(),
        "prepareScenarios_(): failed to prepare scenario \"%s\" because %s \"%s\" is used in more than one connection.\n",
        name.printable(), side, end);
}

ResultCode checkEndsAreUsedOnce(String const& name, Array<Ref<sConnection>> const& records)
{
    // Each record is compared with those before it. With the paths A to X and A to Y, the second
    // record finds source A again and is refused. Ends are compared, not providers, so two
    // different sources of one provider may both be used.
    for (auto const* path = records.begin(); path != records.end(); ++path) {
        sConnection const& record = **path;
        if (std::any_of(records.begin(), path, [&](auto const& earlier) { return earlier->source == record.source; }))
            return refuseSecondUse(name, sSourceSide::kEnd, record.source->getSourceName());
        if (std::any_of(records.begin(), path, [&](auto const& earlier) { return earlier->sink == record.sink; }))
            return refuseSecondUse(name, sSinkSide::kEnd, record.sink->getSinkName());
    }
    return RC_OK;
}

/// Room for `more` elements. The array stays valid if there is none.
template <class T>
bool makeRoom(Array<T>& array, int more)
{
    // `commit_` calls this on the manager's own lists, so a failed reservation must not leave them
    // marked invalid for later calls.
    bool ok = true;
    array.reserve(array.count() + more, &ok);
    array.setValid();
    return ok;
}

/// False when the list does not hold the record.
template <class T>
bool eraseRecord(Array<Ref<T>>& list, Ref<T> const& record)
{
    // Compares addresses, so another record with equal contents is not taken. It returns right
    // after the erasure, before the shifted indices could matter.
    for (int index = 0; index < list.count(); ++index) {
        if (list[index].get() == record.get()) {
            list.erase(index, 1);
            return true;
        }
    }
    return false;
}

} // namespace

ResultCode AudioManagerImpl::prepareScenarios(Array<String> const& names)
{
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    // `activationMutex_` comes before `managerMutex_`, here as in `unPrepareScenarios` and
    // `unregister_`. Keep that order in new code, or two threads can block each other.
    ScopedLock const serialised(activationMutex_);
    ScopedLock const lock(managerMutex_);
    LogScopeBlock const trace(managerLog(), __func__, kTraceApi);
    return prepareScenarios_(names);
}

ResultCode AudioManagerImpl::prepareScenarios_(Array<String> const& names)
{
    if (mutexIsOpen_(__func__))
        return RC_ERROR;
    if (!names.isValid())
        return LOG_FAILURE(managerLog(), "prepareScenarios_():param check failed.");

    // One failure does not stop the others or undo them. With three names of which one is unknown,
    // two scenarios end up prepared and the call still fails.
    int failures = 0;
    for (String const& name : names)
        failures += prepareScenario_(name) == RC_OK ? 0 : 1;
    return failures == 0 ? RC_OK
                         : LOG_FAILURE(managerLog(), "prepareScenarios_(): failed to prepare %d scenarios.", failures);
}

// Nothing here refuses a name that is already prepared: a second call adds another scenario of
// that name, with its own serial.
ResultCode AudioManagerImpl::prepareScenario_(String const& name)
{
    LOG_INFO(managerLog(), "prepareScenarios_(): preparing scenario \"%s\".", name.printable());
    SharedPtr<IAudioScenarioConfig> config;
    if (configuration_.getAudioScenarioConfig(name, config) != RC_OK) {
        LOG_ERROR(managerLog(), "prepareScenarios_(): scenario \"%s\" not found or invalid in loaded configuration.",
                  name.printable());
        return failPreparation(name);
    }

    Array<AudioPath> const paths = config->getAudiopaths();
    Array<Ref<sConnection>> records;
    // Sized in advance and filled through `names`, so that one index means the same path in
    // `paths`, `records` and `providers`. The order found below consists of such indices.
    Array<sPathProviders> providers(paths.count());
    sPathProviders* const names = providers.writableData();
    if (names == nullptr || resolvePaths_(paths, records) != RC_OK)
        return failPreparation(name);
    for (int index = 0; index < paths.count(); ++index) {
        if (getProviderNameFromPath_(paths[index], names[index]) != RC_OK)
            return LOG_FAILURE(
                managerLog(),
                "prepareScenarios_(): failed to prepare scenario \"%s\" due to an internal parsing error.\n",
                name.printable());
    }

    // Works on provider names, so a loop through a module is found whichever of its ends the paths
    // use. It is checked before `commit_`, so a refused scenario never enters the lists.
    sConnectOrder const order = findConnectOrder(providers);
    if (int const path = order.recursionAt; path >= 0)
        return LOG_FAILURE(
            managerLog(),
            "prepareScenarios_(): failed to prepare scenario \"%s\" because a recursion was found for module \"%s\" when it would be connected to \"%s\".\n",
            name.printable(), providers[path].source.printable(), providers[path].sink.printable());
    // The check has logged its own reason, so `failPreparation` is not called on top of it.
    if (checkEndsAreUsedOnce(name, records) != RC_OK)
        return RC_ERROR;
    if (!order.paths.isValid() || commit_(config->getName(), providers, records, order.paths) != RC_OK)
        return failPreparation(name);
    LOG_INFO(managerLog(), "prepareScenarios_(): scenario \"%s\" prepared.", name.printable());
    return RC_OK;
}

/// Makes a new record of each path's two ends, and creates the modules that are missing.
ResultCode AudioManagerImpl::resolvePaths_(Array<AudioPath> const& paths, Array<Ref<sConnection>>& records)
{
    // With the room reserved, the appends in the loop need no further memory.
    if (!makeRoom(records, paths.count()))
        return RC_ERROR;
    for (AudioPath const& path : paths) {
        // A fresh record for each path, even if the same connection exists already;
        // `shareConnection_` sorts that out later.
        Ref<sConnection> const record(new (std::nothrow) sConnection);
        if (!record || getSourceFromPath_(path, record->source) != RC_OK ||
            getSinkFromPath_(path, record->sink) != RC_OK)
            return RC_ERROR;
        records.append(record);
    }
    return RC_OK;
}

/// All or nothing: the lists change only when all memory is there, including what undoing the preparation takes.
ResultCode AudioManagerImpl::commit_(String const& name, Array<sPathProviders> const& providers,
                                     Array<Ref<sConnection>> const& records, Array<int> const& order)
{
    // Everything that can fail comes before the loop over `order`. Keep new allocations above that
    // point, or a failure would leave raised use counts and connections without a scenario.
    Scenario const scenario(new (std::nothrow) sPreparedScenario);
    if (!scenario)
        return RC_ERROR;
    for (sPathProviders const& path : providers) {
        scenario->sourceProviders = scenario->sourceProviders + path.source;
        scenario->sinkProviders = scenario->sinkProviders + path.sink;
    }
    // The room is for the worst case. `connections_` grows by all records if none is shared. The
    // list of implicitly unprepared scenarios gets a place for each prepared scenario and this
    // one, as all of them may end that way: with two prepared, room for three more.
    if (!scenario->sourceProviders.isValid() || !scenario->sinkProviders.isValid() ||
        !makeRoom(scenario->connections, records.count()) || !makeRoom(connections_, records.count()) ||
        !makeRoom(preparedScenarios_, 1) || !makeRoom(implicitlyUnpreparedScenarios_, preparedScenarios_.count() + 1))
        return RC_ERROR;

    // Connections are stored in the order found, not in that of the configuration: {1, 0} puts
    // path 1 first. `destroyModulesOf_` relies on this when it walks them backwards.
    for (int const path : order) {
        // The names must be set before sharing, since this record may become the one in
        // `connections_`, and `destroyModulesOf_` reads them from there.
        records[path]->sourceProviderName = providers[path].source;
        records[path]->sinkProviderName = providers[path].sink;
        scenario->connections.append({shareConnection_(records[path])});
    }
    scenario->name = name;
    // Tells apart scenarios of the same name and lets `endScenariosOf_` continue its search behind
    // the one it has just handled.
    scenario->serial = ++lastSerial_;
    preparedScenarios_.append(scenario);
    return RC_OK;
}

/// The record that joins the same two ends, with one more preparation counted; `record` becomes it if there is none.
Ref<sConnection> AudioManagerImpl::shareConnection_(Ref<sConnection> const& record)
{
    // If two scenarios hold the same connection, the first call stores the record with count 1 and
    // the second raises it to 2 and drops its own record. Both ends must be equal; a shared source
    // alone makes no match.
    for (Ref<sConnection> const& known : connections_) {
        if (known->source == record->source && known->sink == record->sink) {
            ++known->preparedUseCount;
            return known;
        }
    }
    record->preparedUseCount = 1;
    // Relies on the room that `commit_` has reserved.
    connections_.append(record);
    return record;
}

ResultCode AudioManagerImpl::unPrepareScenarios(Array<String> const& names)
{
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    ScopedLock const serialised(activationMutex_);
    ScopedLock const lock(managerMutex_);
    LogScopeBlock const trace(managerLog(), __func__, kTraceApi);
    if (!names.isValid())
        return LOG_FAILURE(managerLog(), "unPrepareScenarios():param check failed.");

    // A name that fails does not keep the later ones from being tried.
    ResultCode result = RC_OK;
    for (String const& name : names)
        reportFailure(result, unPrepareByName_(name));
    return result;
}

ResultCode AudioManagerImpl::unPrepareByName_(String const& name)
{
    Scenario const scenario = scenarioIsPrepared_(name);
    if (!scenario) {
        // The scenario was ended when one of its providers left. Each remembered entry answers one
        // call: the first succeeds and removes it, and the next fails as not prepared unless
        // another entry is left.
        int const index = implicitlyUnpreparedScenarios_.indexOf(name);
        if (index < 0)
            return LOG_FAILURE(managerLog(), "unPrepareScenarios(): scenario \"%s\" was not prepared.",
                               name.printable());
        implicitlyUnpreparedScenarios_.erase(index, 1);
        return RC_OK;
    }
    // Unpreparing would drop the records of connections that are still in use, so the scenario
    // must be deactivated first.
    if (scenario->isActive)
        return LOG_FAILURE(managerLog(), "unPrepareScenarios(): scenario \"%s\" is still active, cannot unprepare.",
                           name.printable());
    // Nothing is remembered, because the host itself is asking; otherwise its next call for this
    // name would succeed as well.
    if (unprepareScenario_(scenario, false) != RC_OK)
        return LOG_FAILURE(managerLog(), "unPrepareScenarios(): scenario \"%s\" failed to unprepare.",
                           name.printable());
    LOG_INFO(managerLog(), "unPrepareScenarios(): scenario \"%s\" was unprepared.", name.printable());
    return RC_OK;
}

/// `remember` lets the host's own `unPrepareScenarios` succeed later, for a scenario that the host prepared.
ResultCode AudioManagerImpl::unprepareScenario_(Scenario const& scenario, bool remember)
{
    // The mutex must be locked on entry, because `destroyModulesOf_` opens it for a while and
    // locks it again.
    if (!managerMutex_.isLocked())
        return LOG_FAILURE(managerLog(), "unprepareScenario_(): called with an open mutex for scenario %s.",
                           scenario->name.printable());
    // Pass a reference of your own, not the element of the list, which this erases. A scenario
    // that has already left the list is a success without effect, so its use counts are never
    // lowered twice.
    if (!eraseRecord(preparedScenarios_, scenario))
        return RC_OK;

    for (sScenarioPath const& path : scenario->connections) {
        // A connection shared by two scenarios goes from 2 to 1 and stays; at 0 it leaves
        // `connections_`.
        if (--path.connection->preparedUseCount == 0)
            eraseRecord(connections_, path.connection);
    }
    if (remember && scenario->explicitlyPrepared)
        implicitlyUnpreparedScenarios_.append(scenario->name);
    // Must come last. It opens the mutex while destructors run, and they unregister their
    // providers. By then the scenario has to be out of the lists, or its modules would still seem
    // to be in use and be kept.
    destroyModulesOf_(*scenario);
    return RC_OK;
}

AudioManagerImpl::Scenario AudioManagerImpl::scenarioIsPrepared_(String const& name) const
{
    if (mutexIsOpen_(__func__))
        return {};
    // Searched from the end, so among several of the same name the one prepared last is found, and
    // unprepared, first.
    for (int index = preparedScenarios_.count() - 1; index >= 0; --index) {
        if (preparedScenarios_[index]->name == name)
            return preparedScenarios_[index];
    }
    return {};
}

AudioManagerImpl::Scenario AudioManagerImpl::scenarioIsActive_(String const& name) const
{
    if (mutexIsOpen_(__func__))
        return {};
    Scenario const scenario = scenarioIsPrepared_(name);
    // Looks only at the newest scenario of that name: if that one is inactive, the result is empty
    // even when an older one is active.
    return scenario && scenario->isActive ? scenario : Scenario();
}

} // namespace velora::audio
