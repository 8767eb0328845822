#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "AudioTimingMeasure": writes the time stamps of streams to a file.
class IAudioTimingMeasureConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioTimingMeasureConfig> buildIAudioTimingMeasureConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioTimingMeasureConfig* toAudioTimingMeasure() final { return this; }

    virtual Array<String> getSourceNames() const = 0;
    virtual Array<String> getSinkNames() const = 0;

    /// Resolved against the configuration's folder.
    virtual String getLogFile() const = 0;
};

} // namespace velora::audio
