#pragma once

#include "audio/config/IAudioFormatConfig.h"
#include "audio/config/IAudioOutputWrapperConfig.h"

namespace velora::audio {

/// Type "DefaultAudioOutput": a playback device.
class IDefaultAudioOutputModuleConfig : public IAudioOutputWrapperConfig
{
public:
    class IBuilder : public IAudioOutputWrapperConfig::IBuilder
    {
    public:
        virtual BuildOperation<IDefaultAudioOutputModuleConfig> buildIDefaultAudioOutputModuleConfig = 0;
        virtual BuildOperation<IAudioFormatConfig> buildIAudioFormatConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IDefaultAudioOutputModuleConfig* toDefaultAudioOutput() final { return this; }

    /// Owned by this configuration, and never null.
    virtual IAudioFormatConfig* getAudioFormat() const = 0;

    /// Asked for anew at each call; "default" when none is given or available.
    virtual String getDeviceName() const = 0;

    virtual int getBufferCount() const = 0;
    virtual bool getOpenCloseForEachPlayback() const = 0;
    virtual int getPalAudioPlatformBitmask() const = 0;
};

} // namespace velora::audio
