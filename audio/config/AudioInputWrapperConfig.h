/*
 * Holds the one setting of an input wrapper, its buffer time: 30000 unless the configuration gives
 * another value, up to 120000.
 */
#pragma once

#include "audio/config/IAudioInputWrapperConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class AudioInputWrapperConfig final : public config::ModuleTypeConfig<AudioInputWrapperConfig, IAudioInputWrapperConfig>
{
public:
    static constexpr char const* kType = "AudioInputWrapper";

    // The match is exact and case-sensitive, so a further input type counts here only once its
    // name is added.
    static bool isBaseOf(std::string_view type) { return type == "DefaultAudioInput" || type == "AudioInputFromFile"; }

    static constexpr auto keys()
    {
        using Self = AudioInputWrapperConfig;
        return std::array{
            key<&Self::iwBufferTime_>("iw_buffer_time").atMost(120000),
        };
    }

    int getIwBufferTime() const override { return iwBufferTime_; }

    ZQ_TOP_LEVEL_CONFIG(AudioInputWrapperConfig)

private:
    int iwBufferTime_ = 30000;
};

} // namespace velora::audio
