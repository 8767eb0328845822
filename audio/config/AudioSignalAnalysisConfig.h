#pragma once

#include "audio/config/IAudioSignalAnalysisConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class AudioSignalAnalysisConfig final
    : public config::ModuleTypeConfig<AudioSignalAnalysisConfig, IAudioSignalAnalysisConfig>
{
public:
    static constexpr char const* kType = "AudioSignalAnalysis";

    static constexpr auto keys()
    {
        using Self = AudioSignalAnalysisConfig;
        return std::array{
            key<&Self::rmsInterval_>("rms_interval").atLeast(1),
        };
    }

    bool getRmsInterval(int& value) const override { return config::copyIfGiven(rmsInterval_, value); }

    ZQ_TOP_LEVEL_CONFIG(AudioSignalAnalysisConfig)

private:
    std::optional<int> rmsInterval_;
};

} // namespace velora::audio
