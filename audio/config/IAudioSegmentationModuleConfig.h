#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "AudioSegmentationModule": finds the start and the end of speech.
class IAudioSegmentationModuleConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioSegmentationModuleConfig> buildIAudioSegmentationModuleConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioSegmentationModuleConfig* toAudioSegmentationModule() final { return this; }

    /// Milliseconds of silence that end a segment.
    virtual int getMinTrailingSilence() const = 0;

    /// Milliseconds without speech until the time-out.
    virtual int getMaxSilence() const = 0;

    /// Milliseconds of speech that confirm a start.
    virtual int getMinSpeechLength() const = 0;

    /// Milliseconds before the start that are delivered with it.
    virtual int getJumpBackTime() const = 0;

    /// Milliseconds at the beginning in which the noise estimate adapts fast.
    virtual int getFastAdaptionLength() const = 0;

    /// In dB relative to full scale.
    virtual int getMinNoiseEstLevel() const = 0;

    /// Per mille.
    virtual int getNoiseEstRiseFactor() const = 0;

    /// Per mille.
    virtual int getNoiseEstDecayFactor() const = 0;

    /// In dB.
    virtual int getMinSNR() const = 0;
};

} // namespace velora::audio
