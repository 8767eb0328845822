#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "Prompter": settings for a host's prompt player; the library only checks and holds them.
class IPrompterAudioConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IPrompterAudioConfig> buildIPrompterAudioConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IPrompterAudioConfig* toPrompter() final { return this; }

    virtual bool getSamplesPerChannel(int& value) const = 0;
    virtual bool getMaxBufferTime(int& value) const = 0;
};

} // namespace velora::audio
