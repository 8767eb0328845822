#pragma once

#include "audio/config/ConfigObject.h"
#include "audio/config/IAudioStreamDistributorSourceConfig.h"

namespace velora::audio {

class AudioStreamDistributorSourceConfig final
    : public config::ConfigObject<AudioStreamDistributorSourceConfig, IAudioStreamDistributorSourceConfig>
{
public:
    static constexpr auto keys()
    {
        using Self = AudioStreamDistributorSourceConfig;
        return std::array{
            key<&Self::name_>("name").required(),
            key<&Self::inputChannelAssignment_>("input_channel_assignment"),
        };
    }

    String getName() const override { return name_; }
    bool getInputChannelAssignment(Array<String>& list) const override
    {
        return config::copyIfGiven(inputChannelAssignment_, list);
    }

    ZQ_BUILDS(AudioStreamDistributorSourceConfig)

private:
    String name_;
    std::optional<Array<String>> inputChannelAssignment_;
};

} // namespace velora::audio
