#pragma once

#include "audio/config/BuildOperation.h"

namespace velora::audio {

/// One element of a distributor's "source_config".
class IAudioStreamDistributorSourceConfig
{
public:
    class IBuilder
    {
    public:
        virtual BuildOperation<IAudioStreamDistributorSourceConfig> buildIAudioStreamDistributorSourceConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    virtual String getName() const = 0;

    /// Channel numbers from 1, as unchecked texts.
    virtual bool getInputChannelAssignment(Array<String>& list) const = 0;

    virtual ~IAudioStreamDistributorSourceConfig() = default;
};

} // namespace velora::audio
