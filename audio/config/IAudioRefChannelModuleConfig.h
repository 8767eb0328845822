#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "AudioRefChannelModule": aligns the microphone with the prompt reference.
class IAudioRefChannelModuleConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioRefChannelModuleConfig> buildIAudioRefChannelModuleConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioRefChannelModuleConfig* toAudioRefChannelModule() final { return this; }

    virtual Array<String> getSinkNames() const = 0;
    virtual Array<String> getSourceNames() const = 0;

    /// In milliseconds; may be negative.
    virtual int getReferenceShift() const = 0;

    /// Played prompt packets before the alignment is estimated.
    virtual int getNumPktToWait() const = 0;

    /// Chunk durations of fade-out after an abort.
    virtual int getNumPktToAbort() const = 0;
};

} // namespace velora::audio
