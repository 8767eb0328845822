/*
 * Declares two optional, limited numbers in a key table, which the inherited parse() walks once
 * the base has read its own keys.
 */
#pragma once

#include "audio/config/IPrompterAudioConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class PrompterAudioConfig final : public config::ModuleTypeConfig<PrompterAudioConfig, IPrompterAudioConfig>
{
public:
    static constexpr char const* kType = "Prompter";

    static constexpr auto keys()
    {
        using Self = PrompterAudioConfig;
        return std::array{
            key<&Self::samplesPerChannel_>("samples_per_channel").atLeast(64),
            key<&Self::maxBufferTime_>("max_buffer_time").atLeast(500).atMost(60000),
        };
    }

    bool getSamplesPerChannel(int& value) const override { return config::copyIfGiven(samplesPerChannel_, value); }
    bool getMaxBufferTime(int& value) const override { return config::copyIfGiven(maxBufferTime_, value); }

    ZQ_TOP_LEVEL_CONFIG(PrompterAudioConfig)

private:
    // Neither field has a default: an empty optional tells an absent key from a given number. The
    // limits in keys() apply only to a key that is present.
    std::optional<int> samplesPerChannel_;
    std::optional<int> maxBufferTime_;
};

} // namespace velora::audio
