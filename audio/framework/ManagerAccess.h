// All that a module knows of the manager. The functions are defined in audio/manager; each creates the manager if
// there is none yet.
#pragma once

#include "audio/api/IAudioManager.h"

namespace velora::audio {

class IAudioModuleConfig;
class IAudioSinkProvider;
class IAudioSourceProvider;

/// What the manager offers modules beyond the public interface. Neither operation waits for a scenario operation.
class IAudioManagerInternal : public IAudioManager
{
public:
    /// The "module_config" of that name. `logUnknown` is false where a configuration is optional.
    /// `RC_OUT_OF_MEMORY` means that there is one, so the caller must not go on with its defaults.
    virtual ResultCode getAudioModuleConfig(String const& name, SharedPtr<IAudioModuleConfig>& config,
                                            bool logUnknown) const = 0;

    /// `path` as seen from the configuration's folder; invalid before `configure`.
    virtual String getFullPath(String const& path) const = 0;
};

/// Null only when there is no memory.
IAudioManagerInternal* getAudioManager();

/// Makes a provider known by name. Call them with no lock held that the provider's callbacks take.
ResultCode registerProvider(char const* name, IAudioSourceProvider const* provider);
ResultCode registerProvider(char const* name, IAudioSinkProvider const* provider);

/// First deactivates and unprepares the scenarios that use the provider. When a module fails its disconnection the
/// provider stays registered, and a second call finishes the job.
ResultCode unregisterProvider(char const* name, IAudioSourceProvider const* provider);
ResultCode unregisterProvider(char const* name, IAudioSinkProvider const* provider);

/// For an output of the library's own that logs why it refuses a write and when it takes data again, so that its
/// wrapper does not repeat it. A manager other than the library's is asked as a host would ask it.
ResultCode addOwnOutput(IAudioManager& manager, char const* name, IAudioOutput const* output);

/// For the destructor of an input or output of the library's own. It goes whatever the answer, so its removal is let in
/// also from a callback of another operation of the manager, as a provider's unregistration is.
ResultCode removeOwnInput(IAudioManager& manager, char const* name);
ResultCode removeOwnOutput(IAudioManager& manager, char const* name);

} // namespace velora::audio
