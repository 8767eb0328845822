#pragma once

#include "audio/config/IAudioTimingMeasureConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class AudioTimingMeasureConfig final
    : public config::ModuleTypeConfig<AudioTimingMeasureConfig, IAudioTimingMeasureConfig>
{
public:
    static constexpr char const* kType = "AudioTimingMeasure";

    static constexpr auto keys()
    {
        using Self = AudioTimingMeasureConfig;
        return std::array{
            key<&Self::sourceNames_>("source_names").required(),
            key<&Self::sinkNames_>("sink_names").required(),
            key<&Self::logFile_>("log_file").fileName().required(),
        };
    }

    Array<String> getSourceNames() const override { return sourceNames_; }
    Array<String> getSinkNames() const override { return sinkNames_; }
    String getLogFile() const override { return logFile_; }

    ZQ_TOP_LEVEL_CONFIG(AudioTimingMeasureConfig)

private:
    Array<String> sourceNames_;
    Array<String> sinkNames_;
    String logFile_;
};

} // namespace velora::audio
