#pragma once

#include "audio/config/IAudioModuleConfig.h"
#include "audio/config/IAudioStreamDistributorSourceConfig.h"

namespace velora::audio {

/// Type "AudioStreamDistributor": hands channels of one input to several sources.
class IAudioStreamDistributorConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IAudioStreamDistributorConfig> buildIAudioStreamDistributorConfig = 0;
        virtual BuildOperation<IAudioStreamDistributorSourceConfig> buildIAudioStreamDistributorSourceConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IAudioStreamDistributorConfig* toAudioStreamDistributor() final { return this; }

    virtual int getInputChannelCount() const = 0;
    virtual Array<SharedPtr<IAudioStreamDistributorSourceConfig>> getSourceConfig() const = 0;

    /// The source that leads the others; not checked against their names.
    virtual bool getMasterOutput(String& name) const = 0;

    virtual int getBufferLengthMs() const = 0;
};

} // namespace velora::audio
