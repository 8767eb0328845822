#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "PromptSyncedInputModule": delivers the microphone in step with the prompt.
class IPromptSyncedInputModuleConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<IPromptSyncedInputModuleConfig> buildIPromptSyncedInputModuleConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    IPromptSyncedInputModuleConfig* toPromptSyncedInputModule() final { return this; }

    virtual Array<String> getSinkNames() const = 0;
    virtual Array<String> getSourceNames() const = 0;

    /// Milliseconds after the end of the prompt.
    virtual int getInputDelay() const = 0;

    virtual bool getBufferLengthMs(int& value) const = 0;
};

} // namespace velora::audio
