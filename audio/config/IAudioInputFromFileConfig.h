#pragma once

#include "audio/config/IAudioFormatConfig.h"
#include "audio/config/IAudioInputWrapperConfig.h"

namespace velora::audio {

/// Type "AudioInputFromFile": an input that plays files.
class IAudioInputFromFileConfig : public IAudioInputWrapperConfig
{
public:
    class IBuilder : public IAudioInputWrapperConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioInputFromFileConfig> buildIAudioInputFromFileConfig = 0;
        virtual BuildOperation<IAudioFormatConfig> buildIAudioFormatConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioInputFromFileConfig* toAudioInputFromFile() final { return this; }

    /// Owned by this configuration, and never null.
    virtual IAudioFormatConfig* getAudioFormat() const = 0;

    /// As written, not resolved.
    virtual bool getRootPath(String& path) const = 0;

    /// As written, not resolved.
    virtual bool getAudioFile(Array<String>& list) const = 0;

    virtual bool getSimulateDevice() const = 0;
};

} // namespace velora::audio
