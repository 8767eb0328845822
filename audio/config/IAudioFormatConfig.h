#pragma once

#include "audio/config/BuildOperation.h"

namespace velora::audio {

/// The "audio_format" object of a module.
class IAudioFormatConfig
{
public:
    class IBuilder
    {
    public:
        virtual BuildOperation<IAudioFormatConfig> buildIAudioFormatConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    virtual bool getName(String& name) const = 0;

    /// In Hz.
    virtual int getSampleRate() const = 0;

    /// In one chunk.
    virtual int getSamplesPerChannel() const = 0;

    virtual int getChannelCount() const = 0;

    virtual ~IAudioFormatConfig() = default;
};

} // namespace velora::audio
