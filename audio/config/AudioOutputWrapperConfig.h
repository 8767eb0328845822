/*
 * Holds the two settings of an output wrapper, both of which may be left out: whether it always
 * uses a thread, and its start burst.
 */
#pragma once

#include "audio/config/IAudioOutputWrapperConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class AudioOutputWrapperConfig final
    : public config::ModuleTypeConfig<AudioOutputWrapperConfig, IAudioOutputWrapperConfig>
{
public:
    static constexpr char const* kType = "AudioOutputWrapper";

    // These are the output counterparts of the two types that the input wrapper accepts, again
    // matched exactly.
    static bool isBaseOf(std::string_view type) { return type == "DefaultAudioOutput" || type == "AudioOutputToFile"; }

    static constexpr auto keys()
    {
        using Self = AudioOutputWrapperConfig;
        return std::array{
            key<&Self::owAlwaysUseThread_>("ow_always_use_thread"),
            key<&Self::owStartBurst_>("ow_start_burst").atLeast(0).atMost(100),
        };
    }

    bool getOwAlwaysUseThread() const override { return owAlwaysUseThread_; }
    int getOwStartBurst() const override { return owStartBurst_; }

    ZQ_TOP_LEVEL_CONFIG(AudioOutputWrapperConfig)

private:
    bool owAlwaysUseThread_ = false;
    // Used when the key is missing. Given values may run from 0 to 100, both ends included.
    int owStartBurst_ = 50;
};

} // namespace velora::audio
