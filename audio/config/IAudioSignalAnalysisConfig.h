#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "AudioSignalAnalysis": reports the level of each channel.
class IAudioSignalAnalysisConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioSignalAnalysisConfig> buildIAudioSignalAnalysisConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioSignalAnalysisConfig* toAudioSignalAnalysis() final { return this; }

    /// Milliseconds between two reports.
    virtual bool getRmsInterval(int& value) const = 0;
};

} // namespace velora::audio
