// The modules that the manager creates from their configuration, and destroys when no scenario needs them.
#include "audio/manager/AudioManagerImpl.h"
#include "audio/manager/StructuralCall.h"

namespace velora::audio {
namespace {

using common::ScopedUnlock;

constexpr eModuleClass kDestructionOrder[]{eModuleClass::Input, eModuleClass::Output, eModuleClass::Backbone};

} // namespace

ResultCode AudioManagerImpl::createModuleInstance_(String const& name)
{
    SharedPtr<IAudioModuleConfig> config;
    if (mutexIsOpen_(__func__) || getAudioModuleConfig(name, config, true) != RC_OK)
        return RC_ERROR;

    // A path that names a module on the wrong side must not bring a second one to its device or file.
    sModuleType const* const type = findModuleType(*config);
    if (type == nullptr || sourceProviderTable_.contains(name) || sinkProviderTable_.contains(name))
        return RC_ERROR;

    ResultCode rc = RC_OK;
    void* const module = unlocked(managerMutex_, [&] {
        StructuralCall::ModuleLife const life;
        return type->create(name, rc);
    });
    if (module == nullptr)
        return RC_ERROR;
    if (rc == RC_OK) {
        moduleInstances_.append({name, type, module});
        if (moduleInstances_.isValid())
            return RC_OK;
        moduleInstances_.setValid();
        rc = LOG_FAILURE(managerLog(), "createModuleInstance_():internal storing of \"%s\" failed.", name.printable());
    }

    ScopedUnlock const unlock(managerMutex_);
    StructuralCall::ModuleLife const life;
    type->destroy(module);
    return rc;
}

int AudioManagerImpl::findModuleInstance_(String const& name) const
{
    int index = moduleInstances_.count() - 1;
    while (index >= 0 && moduleInstances_[index].name != name)
        --index;
    return index;
}

void AudioManagerImpl::destroyIfUnused_(String const& name, eModuleClass moduleClass)
{
    int const index = findModuleInstance_(name);
    if (index < 0 || moduleInstances_[index].type->moduleClass != moduleClass || findUserOf_<sSourceSide>(name) ||
        findUserOf_<sSinkSide>(name))
        return;
    sModuleInstance const instance = moduleInstances_[index];
    moduleInstances_.erase(index, 1);

    ScopedUnlock const unlock(managerMutex_);
    StructuralCall::ModuleLife const life;
    instance.type->destroy(instance.module);
}

/// For a scenario that is no longer prepared. Within a class, the modules downstream go first.
void AudioManagerImpl::destroyModulesOf_(sPreparedScenario const& scenario)
{
    for (eModuleClass const moduleClass : kDestructionOrder) {
        for (int index = scenario.connections.count() - 1; index >= 0; --index) {
            sConnection const& connection = *scenario.connections[index].connection;
            destroyIfUnused_(connection.sinkProviderName, moduleClass);
            destroyIfUnused_(connection.sourceProviderName, moduleClass);
        }
    }
}

void AudioManagerImpl::destroyAllModules_()
{
    // Taken out first: each module that goes unprepares its scenarios, which would destroy the others out of turn.
    Array<sModuleInstance> const instances = std::move(moduleInstances_);

    ScopedUnlock const unlock(managerMutex_);
    StructuralCall::ModuleLife const life;
    for (eModuleClass const moduleClass : kDestructionOrder) {
        for (sModuleInstance const& instance : instances) {
            if (instance.type->moduleClass == moduleClass)
                instance.type->destroy(instance.module);
        }
    }
}

} // namespace velora::audio
