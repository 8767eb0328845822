#pragma once

#include "audio/config/EndpointConfig.h"
#include "audio/config/IDefaultAudioOutputModuleConfig.h"

namespace velora::audio {

class DefaultAudioOutputModuleConfig final
    : public config::OutputConfig<DefaultAudioOutputModuleConfig, IDefaultAudioOutputModuleConfig>
{
public:
    static constexpr char const* kType = "DefaultAudioOutput";

    static constexpr auto keys()
    {
        using Self = DefaultAudioOutputModuleConfig;
        return std::array{
            key<&Self::audioFormat_>("audio_format").required(),
            key<&Self::deviceName_>("device_name"),
            key<&Self::bufferCount_>("buffer_count").atLeast(2),
            key<&Self::openCloseForEachPlayback_>("open_close_for_each_playback"),
            key<&Self::palAudioPlatformBitmask_>("pal_audio_platform_bitmask"),
        };
    }

    String getDeviceName() const override { return config::currentDeviceName(deviceName_.get()); }
    int getBufferCount() const override { return bufferCount_; }
    bool getOpenCloseForEachPlayback() const override { return openCloseForEachPlayback_; }
    int getPalAudioPlatformBitmask() const override { return palAudioPlatformBitmask_; }

    ZQ_TOP_LEVEL_CONFIG(DefaultAudioOutputModuleConfig)

private:
    std::unique_ptr<common::JsonStringValue> deviceName_;
    int bufferCount_ = 10;
    bool openCloseForEachPlayback_ = false;
    int palAudioPlatformBitmask_ = 0;
};

} // namespace velora::audio
