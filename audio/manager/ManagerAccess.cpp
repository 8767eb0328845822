// The ways to the instance: the host's, and the modules'.
#include "audio/manager/AudioManagerImpl.h"
#include "audio/manager/StructuralCall.h"

namespace velora::audio {
namespace {

// `Provider` is deduced from the method and from the pointer alike, so a source provider cannot be
// passed to a method for sinks.
template <class Provider>
ResultCode callRegistry(ResultCode (AudioManagerImpl::*operation)(char const*, Provider const*), char const* name,
                        Provider const* provider)
{
    // Without an instance there is no registry, and the caller gets RC_ERROR instead of a call
    // through null.
    AudioManagerImpl* const manager = AudioManagerImpl::getInstance();
    return manager != nullptr ? (manager->*operation)(name, provider) : RC_ERROR;
}

} // namespace

IAudioManager* IAudioManager::getInstance()
{
    return AudioManagerImpl::getInstance();
}

ResultCode IAudioManager::deleteInstance()
{
    return AudioManagerImpl::deleteInstance();
}

ResultCode IAudioManager::getVersions(String& version, Array<String>& componentVersions)
{
    return AudioManagerImpl::getVersions(version, componentVersions);
}

// Gives modules the internal interface of the same object that the host gets as IAudioManager;
// null when there is no instance.
IAudioManagerInternal* getAudioManager()
{
    return AudioManagerImpl::getInstance();
}

// The overloads differ in the provider's type only. A class that implements both interfaces has to
// convert its pointer to one of them to choose the registry.
ResultCode registerProvider(char const* name, IAudioSourceProvider const* provider)
{
    return callRegistry(&AudioManagerImpl::registerSourceProvider, name, provider);
}

ResultCode registerProvider(char const* name, IAudioSinkProvider const* provider)
{
    return callRegistry(&AudioManagerImpl::registerSinkProvider, name, provider);
}

ResultCode unregisterProvider(char const* name, IAudioSourceProvider const* provider)
{
    return callRegistry(&AudioManagerImpl::unregisterSourceProvider, name, provider);
}

ResultCode unregisterProvider(char const* name, IAudioSinkProvider const* provider)
{
    return callRegistry(&AudioManagerImpl::unregisterSinkProvider, name, provider);
}

// Registers an output that logs its own refusals, if the manager can be told so.
ResultCode addOwnOutput(IAudioManager& manager, char const* name, IAudioOutput const* output)
{
    AudioManagerImpl* const own = AudioManagerImpl::getInstance();
    // `manager` may be some other implementation of the interface, which has only the public
    // method. The cast makes both sides pointers to the same base, so that the addresses can be
    // compared.
    if (own == nullptr || static_cast<IAudioManager*>(own) != &manager)
        return manager.addAudioOutput(name, output);
    return own->addOwnAudioOutput(name, output);
}

ResultCode removeOwnInput(IAudioManager& manager, char const* name)
{
    // Has to be in force before the call below, because removeAudioInput() makes its
    // StructuralCall test first of all. It ends with this function.
    StructuralCall::ModuleLife const going;
    return manager.removeAudioInput(name);
}

ResultCode removeOwnOutput(IAudioManager& manager, char const* name)
{
    StructuralCall::ModuleLife const going;
    return manager.removeAudioOutput(name);
}

} // namespace velora::audio
