#pragma once

#include "audio/config/AudioModuleConfig.h"
#include "audio/config/IAudioScenarioConfig.h"
#include "common/config/IConfiguration.h"

#include <atomic>

namespace velora::audio {

/// The "module_config" prototype. It shows in the log from which JSON a module is made, or which JSON is invalid.
class AudioModuleConfigHelper final : public AudioModuleConfig
{
public:
    void setLoggingRequested(bool requested) { loggingRequested_ = requested; }

    ResultCode clone(common::JsonHandle const& json, common::IConfigPath const& configPath,
                     SharedPtr<common::ITopLevelConfig>& config) const override;

private:
    static void logHelper(common::JsonHandle const& json, ResultCode result);

    std::atomic<bool> loggingRequested_{false};
};

/// What the manager knows of its configuration. It is set once and never changes afterwards, so the look-ups take no
/// lock: any thread may make them, also while another one is in `configure`.
class ManagerConfiguration
{
public:
    /// One call at a time. A failure leaves nothing behind.
    ResultCode configure(common::IConfiguration const* configuration);

    ResultCode getAudioModuleConfig(String const& name, SharedPtr<IAudioModuleConfig>& config, bool logUnknown) const;
    ResultCode getAudioScenarioConfig(String const& name, SharedPtr<IAudioScenarioConfig>& config) const;
    String getFullPath(String const& path) const;

private:
    ResultCode load_(SharedPtr<common::IConfigPool> const& pool);

    /// Publishes the members below, which nobody reads before it is set.
    std::atomic<bool> configured_{false};

    SharedPtr<common::IConfigPool> configPool_;
    SharedPtr<AudioModuleConfigHelper> moduleConfigHelper_;
    Array<String> scenarioNames_;
    Array<String> moduleConfigNames_;
};

/// The scenario as one line of JSON, for the log.
String getAudioScenarioConfigStr(IAudioScenarioConfig const& config);

} // namespace velora::audio
