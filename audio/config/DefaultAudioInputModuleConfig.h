#pragma once

#include "audio/config/EndpointConfig.h"
#include "audio/config/IDefaultAudioInputModuleConfig.h"

namespace velora::audio {

class DefaultAudioInputModuleConfig final
    : public config::InputConfig<DefaultAudioInputModuleConfig, IDefaultAudioInputModuleConfig>
{
public:
    static constexpr char const* kType = "DefaultAudioInput";

    static constexpr auto keys()
    {
        using Self = DefaultAudioInputModuleConfig;
        return std::array{
            key<&Self::audioFormat_>("audio_format").required(),
            key<&Self::deviceName_>("device_name"),
            key<&Self::bufferCount_>("buffer_count").atLeast(2),
            key<&Self::openCloseForEachCapture_>("open_close_for_each_capture"),
            key<&Self::qveSidebandDecodingInfoFile_>("qve_sideband_decoding_info_file").fileName(),
            key<&Self::palAudioPlatformBitmask_>("pal_audio_platform_bitmask"),
            key<&Self::startCaptureTimeOut_>("start_capture_time_out"),
        };
    }

    String getDeviceName() const override { return config::currentDeviceName(deviceName_.get()); }
    int getBufferCount() const override { return bufferCount_; }
    bool getOpenCloseForEachCapture() const override { return openCloseForEachCapture_; }
    bool getQveSidebandDecodingInfoFile(String& path) const override
    {
        return config::copyIfGiven(qveSidebandDecodingInfoFile_, path);
    }
    int getPalAudioPlatformBitmask() const override { return palAudioPlatformBitmask_; }
    int getStartCaptureTimeOut() const override { return startCaptureTimeOut_; }

    ZQ_TOP_LEVEL_CONFIG(DefaultAudioInputModuleConfig)

private:
    std::unique_ptr<common::JsonStringValue> deviceName_;
    int bufferCount_ = 10;
    bool openCloseForEachCapture_ = false;
    std::optional<String> qveSidebandDecodingInfoFile_;
    int palAudioPlatformBitmask_ = 0;
    int startCaptureTimeOut_ = 1200;
};

} // namespace velora::audio
