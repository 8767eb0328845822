#pragma once

#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// Type "SpeechSignalEnhancement": runs the enhancement engine.
class ISpeechSignalEnhancementConfig : public IAudioModuleConfig
{
public:
    class IBuilder : public IAudioModuleConfig::IBuilder
    {
    public:
        virtual BuildOperation<ISpeechSignalEnhancementConfig> buildISpeechSignalEnhancementConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    ISpeechSignalEnhancementConfig* toSpeechSignalEnhancement() final { return this; }

    /// Resolved against the configuration's folder.
    virtual String getBsdFile() const = 0;

    virtual bool getAdaptOnConnect() const = 0;

    /// Chunks in the output pool.
    virtual int getRingBufferSize() const = 0;

    /// The TCP port of the debug interface.
    virtual bool getActivateDebugPort(int& value) const = 0;
};

} // namespace velora::audio
