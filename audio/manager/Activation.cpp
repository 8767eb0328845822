// Starting and ending scenarios, which may share connections.
#include "audio/manager/AudioManagerImpl.h"
#include "audio/manager/StructuralCall.h"

namespace velora::audio {
namespace {

using common::ScopedLock;
using common::StringConst;

/// The two traces of an activation or a deactivation.
class ScenarioTrace
{
public:
    ScenarioTrace(char const* operation, String const& name) : operation_(operation), name_(name.printable())
    {
        LOG_AT(managerLog(), LL_API, "%s(\"%s\") called.", operation_, name_);
    }

    ResultCode finish(ResultCode result) const
    {
        LOG_AT(managerLog(), LL_API, "%s(\"%s\") finished with result=%s.", operation_, name_, toString(result));
        return result;
    }

private:
    char const* const operation_;
    char const* const name_;
};

ResultCode refuseUsedEnd(char const* scenario, char const* side, char const* end)
{
    return LOG_FAILURE(
        managerLog(),
        "activateScenario(\"%s\"): %s \"%s\" already used in another connection of a currently active scenario.",
        scenario, side, end);
}

} // namespace

ResultCode AudioManagerImpl::activateScenario(char const* name)
{
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    ScopedLock const serialised(activationMutex_);
    ScopedLock const lock(managerMutex_);
    StringConst const borrowed(name);
    ScenarioTrace const trace(__func__, borrowed);
    return trace.finish(activate_(borrowed));
}

ResultCode AudioManagerImpl::activate_(String const& name)
{
    if (name.isEmpty())
        return LOG_FAILURE(managerLog(), "activateScenario():param check failed.");
    if (scenarioIsActive_(name))
        return LOG_FAILURE(managerLog(), "activateScenario(): scenario \"%s\" is already active.", name.printable());
    SharedPtr<IAudioScenarioConfig> config;
    if (configuration_.getAudioScenarioConfig(name, config) != RC_OK)
        return LOG_FAILURE(managerLog(), "activateScenario(): scenario \"%s\" not found.", name.printable());
    LOG_INFO(managerLog(), "activateScenario(): audio scenario JSON configuration: \"%s\".",
             getAudioScenarioConfigStr(*config).printable());

    Scenario scenario = scenarioIsPrepared_(name);
    if (!scenario) {
        if (prepareScenarios_(Array<String>::of({name})) != RC_OK)
            return RC_ERROR;
        scenario = scenarioIsPrepared_(name);
        scenario->explicitlyPrepared = false;
    }

    sScenarioPath* const paths = scenario->connections.writableData();
    if (paths == nullptr)
        return RC_ERROR;
    // The scenario counts as active, and each path as held, from before its connection is made: a callback that
    // destroys one of its modules on the way then ends it as any active scenario, the connection under way included.
    scenario->isActive = true;
    for (int index = 0; index < scenario->connections.count(); ++index) {
        sScenarioPath& path = paths[index];
        ++path.connection->activeUseCount;
        path.isHeld = true;
        ResultCode rc = makeLive_(name.printable(), *path.connection);
        if (!scenario->isActive)
            rc = LOG_FAILURE(managerLog(),
                             "activateScenario(\"%s\"): a module of the scenario was destroyed during the activation.",
                             name.printable());
        if (rc == RC_OK)
            continue;
        if (std::exchange(path.isHeld, false))
            --path.connection->activeUseCount;
        disconnectModules_(*scenario, eOnFailure::Forget);
        scenario->isActive = false;
        return rc;
    }
    return RC_OK;
}

/// Connects the two ends, unless another scenario has.
ResultCode AudioManagerImpl::makeLive_(char const* scenario, sConnection const& connection)
{
    IAudioSink const* const partner = liveConnections_.getFirst(connection.source).getValue();
    if (partner == nullptr) {
        for (auto live = liveConnections_.getIterator(); live.isValid(); live.next()) {
            if (live.getValue() == connection.sink)
                return refuseUsedEnd(scenario, sSinkSide::kEnd, connection.sink->getSinkName());
        }
    } else if (partner != connection.sink) {
        return refuseUsedEnd(scenario, sSourceSide::kEnd, connection.source->getSourceName());
    } else if (!connection.isBroken) {
        LOG_INFO(managerLog(),
                 "activateScenario(\"%s\"): same audio path also used in another currently active scenario.", scenario);
        return RC_OK;
    }
    return connectModules_(connection.source, connection.sink);
}

ResultCode AudioManagerImpl::deActivateScenario(char const* name)
{
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    ScopedLock const serialised(activationMutex_);
    ScopedLock const lock(managerMutex_);
    StringConst const borrowed(name);
    if (Scenario const scenario = scenarioIsActive_(borrowed))
        return deactivate_(scenario, eOnFailure::Keep);

    ScenarioTrace const trace(__func__, borrowed);
    if (borrowed.isEmpty())
        return trace.finish(LOG_FAILURE(managerLog(), "deActivateScenario() invalid scenario name."));
    return trace.finish(LOG_FAILURE(managerLog(), "deActivateScenario() scenario \"%s\" not active.", name));
}

ResultCode AudioManagerImpl::deactivate_(Scenario const& scenario, eOnFailure onFailure)
{
    ScenarioTrace const trace("deActivateScenario", scenario->name);
    if (disconnectModules_(*scenario, onFailure) != RC_OK)
        return trace.finish(RC_ERROR);
    scenario->isActive = false;
    return trace.finish(scenario->explicitlyPrepared ? RC_OK : unprepareScenario_(scenario, false));
}

/// By record, not by name: a later preparation of its name hides an active scenario.
void AudioManagerImpl::deactivateAll_()
{
    for (std::uint64_t done = 0;;) {
        auto const* const next =
            std::find_if(preparedScenarios_.begin(), preparedScenarios_.end(),
                         [done](Scenario const& scenario) { return scenario->isActive && scenario->serial > done; });
        if (next == preparedScenarios_.end())
            return;
        Scenario const scenario = *next;
        done = scenario->serial;
        deactivate_(scenario, eOnFailure::Keep);
    }
}

} // namespace velora::audio
