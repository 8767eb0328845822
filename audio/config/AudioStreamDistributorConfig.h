#pragma once

#include "audio/config/AudioStreamDistributorSourceConfig.h"
#include "audio/config/IAudioStreamDistributorConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class AudioStreamDistributorConfig final
    : public config::ModuleTypeConfig<AudioStreamDistributorConfig, IAudioStreamDistributorConfig>
{
public:
    static constexpr char const* kType = "AudioStreamDistributor";

    static constexpr auto keys()
    {
        using Self = AudioStreamDistributorConfig;
        return std::array{
            key<&Self::inputChannelCount_>("input_channel_count").required().atLeast(1),
            key<&Self::sourceConfig_>("source_config").required(),
            key<&Self::masterOutput_>("master_output"),
            key<&Self::bufferLengthMs_>("buffer_length_ms").atLeast(100),
        };
    }

    int getInputChannelCount() const override { return inputChannelCount_; }
    Array<SharedPtr<IAudioStreamDistributorSourceConfig>> getSourceConfig() const override { return sourceConfig_; }
    bool getMasterOutput(String& name) const override { return config::copyIfGiven(masterOutput_, name); }
    int getBufferLengthMs() const override { return bufferLengthMs_; }

    ZQ_TOP_LEVEL_CONFIG(AudioStreamDistributorConfig)
    ZQ_BUILDS(AudioStreamDistributorSourceConfig)

private:
    int inputChannelCount_ = 0;
    Array<SharedPtr<IAudioStreamDistributorSourceConfig>> sourceConfig_;
    std::optional<String> masterOutput_;
    int bufferLengthMs_ = 1000;
};

} // namespace velora::audio
