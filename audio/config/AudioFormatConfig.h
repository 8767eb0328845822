/*
 * Holds one audio format from the configuration: a rate, a chunk length and a channel count, with
 * an optional name. The table in `keys` ties each JSON key to a member and its limits, and the
 * getters hand out what the members hold.
 */
#pragma once

#include "audio/config/ConfigObject.h"
#include "audio/config/IAudioFormatConfig.h"

namespace velora::audio {

class AudioFormatConfig final : public config::ConfigObject<AudioFormatConfig, IAudioFormatConfig>
{
public:
    static constexpr auto keys()
    {
        using Self = AudioFormatConfig;
        return std::array{
            key<&Self::name_>("name"),
            key<&Self::sampleRate_>("sample_rate").required().atLeast(8000),
            key<&Self::samplesPerChannel_>("samples_per_channel").required().atLeast(32),
            key<&Self::channelCount_>("channel_count").required().atLeast(1),
        };
    }

    bool getName(String& name) const override { return config::copyIfGiven(name_, name); }
    int getSampleRate() const override { return sampleRate_; }
    int getSamplesPerChannel() const override { return samplesPerChannel_; }
    int getChannelCount() const override { return channelCount_; }

    // A format extends `ConfigObject` directly, so it takes this macro and not the
    // `ZQ_TOP_LEVEL_CONFIG` of modules and scenarios.
    ZQ_BUILDS(AudioFormatConfig)

private:
    std::optional<String> name_;
    // Zero lies below all three lower limits in `keys`, so it cannot pass for a configured value.
    int sampleRate_ = 0;
    int samplesPerChannel_ = 0;
    int channelCount_ = 0;
};

} // namespace velora::audio
