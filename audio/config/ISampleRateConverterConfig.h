#pragma once

#include "audio/api/AudioTypes.h"
#include "audio/config/IAudioFormatConfig.h"
#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "SampleRateConverter": converts a stream to another sample rate.
class ISampleRateConverterConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<ISampleRateConverterConfig> buildISampleRateConverterConfig = 0;
        virtual BuildOperation<IAudioFormatConfig> buildIAudioFormatConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    ISampleRateConverterConfig* toSampleRateConverter() final { return this; }

    /// Chunks in the output pool.
    virtual int getRingBufferSize() const = 0;

    virtual SRCFilterScope getFilterScope() const = 0;

    /// Resolved against the configuration's folder.
    virtual bool getFilterFile(String& path) const = 0;

    virtual bool getFilterName(String& name) const = 0;

    /// The format of the output. Owned by this configuration, and never null.
    virtual IAudioFormatConfig* getAudioFormat() const = 0;
};

} // namespace velora::audio
