#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "AudioOutputWrapper": the module that turns an output into a sink.
class IAudioOutputWrapperConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioOutputWrapperConfig> buildIAudioOutputWrapperConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioOutputWrapperConfig* toAudioOutputWrapper() final { return this; }

    virtual bool getOwAlwaysUseThread() const = 0;

    /// A percentage.
    virtual int getOwStartBurst() const = 0;
};

} // namespace velora::audio
