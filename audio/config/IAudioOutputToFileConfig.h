#pragma once

#include "audio/config/IAudioFormatConfig.h"
#include "audio/config/IAudioOutputWrapperConfig.h"

namespace velora::audio {

/// Type "AudioOutputToFile": an output that writes a file.
class IAudioOutputToFileConfig : public IAudioOutputWrapperConfig
{
public:
    class IBuilder : public IAudioOutputWrapperConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioOutputToFileConfig> buildIAudioOutputToFileConfig = 0;
        virtual BuildOperation<IAudioFormatConfig> buildIAudioFormatConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioOutputToFileConfig* toAudioOutputToFile() final { return this; }

    /// Owned by this configuration, and never null.
    virtual IAudioFormatConfig* getAudioFormat() const = 0;

    /// Resolved against the configuration's folder.
    virtual String getAudioFile() const = 0;
};

} // namespace velora::audio
