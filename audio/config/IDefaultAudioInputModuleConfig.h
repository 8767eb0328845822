#pragma once

#include "audio/config/IAudioFormatConfig.h"
#include "audio/config/IAudioInputWrapperConfig.h"

namespace velora::audio {

/// Type "DefaultAudioInput": a capture device.
class IDefaultAudioInputModuleConfig : public IAudioInputWrapperConfig
{
public:
    class IBuilder : public IAudioInputWrapperConfig::IBuilder
    {
    public:
        virtual BuildOperation<IDefaultAudioInputModuleConfig> buildIDefaultAudioInputModuleConfig = 0;
        virtual BuildOperation<IAudioFormatConfig> buildIAudioFormatConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IDefaultAudioInputModuleConfig* toDefaultAudioInput() final { return this; }

    /// Owned by this configuration, and never null.
    virtual IAudioFormatConfig* getAudioFormat() const = 0;

    /// Asked for anew at each call; "default" when none is given or available.
    virtual String getDeviceName() const = 0;

    virtual int getBufferCount() const = 0;
    virtual bool getOpenCloseForEachCapture() const = 0;

    /// Resolved against the configuration's folder.
    virtual bool getQveSidebandDecodingInfoFile(String& path) const = 0;

    virtual int getPalAudioPlatformBitmask() const = 0;

    /// In milliseconds.
    virtual int getStartCaptureTimeOut() const = 0;
};

} // namespace velora::audio
