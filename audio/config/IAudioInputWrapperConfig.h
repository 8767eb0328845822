#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "AudioInputWrapper": the module that turns an input into a source.
class IAudioInputWrapperConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioInputWrapperConfig> buildIAudioInputWrapperConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioInputWrapperConfig* toAudioInputWrapper() final { return this; }

    /// In milliseconds; may be 0 or negative.
    virtual int getIwBufferTime() const = 0;
};

} // namespace velora::audio
