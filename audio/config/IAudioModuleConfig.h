#pragma once

#include "audio/config/BuildOperation.h"
#include "common/config/ITopLevelConfig.h"

namespace velora::audio {

class IAudioInputFromFileConfig;
class IAudioInputWrapperConfig;
class IAudioOutputToFileConfig;
class IAudioOutputWrapperConfig;
class IAudioRefChannelModuleConfig;
class IAudioSegmentationModuleConfig;
class IAudioSignalAnalysisConfig;
class IAudioStreamDistributorConfig;
class IAudioTimingMeasureConfig;
class IDefaultAudioInputModuleConfig;
class IDefaultAudioOutputModuleConfig;
class IPromptSyncedInputModuleConfig;
class IPrompterAudioConfig;
class ISampleRateConverterConfig;
class ISpeechSignalEnhancementConfig;

/// One "module_config" object. It never changes, so any thread may read it.
///
/// In the interfaces of the types, a getter that takes a reference belongs to a key without a default: it returns
/// false, and leaves the argument alone, when the key was not given.
class IAudioModuleConfig : public common::ITopLevelConfig
{
public:
    /// Builds the class that the object's "type" names.
    class IBuilder
    {
    public:
        virtual BuildOperation<IAudioModuleConfig> buildIAudioModuleConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    /// Each gives this object if it has that interface, and null otherwise.
    virtual IDefaultAudioInputModuleConfig* toDefaultAudioInput() { return nullptr; }
    virtual IDefaultAudioOutputModuleConfig* toDefaultAudioOutput() { return nullptr; }
    virtual IAudioInputFromFileConfig* toAudioInputFromFile() { return nullptr; }
    virtual IAudioOutputToFileConfig* toAudioOutputToFile() { return nullptr; }
    virtual IAudioInputWrapperConfig* toAudioInputWrapper() { return nullptr; }
    virtual IAudioOutputWrapperConfig* toAudioOutputWrapper() { return nullptr; }
    virtual IAudioRefChannelModuleConfig* toAudioRefChannelModule() { return nullptr; }
    virtual ISpeechSignalEnhancementConfig* toSpeechSignalEnhancement() { return nullptr; }
    virtual IPromptSyncedInputModuleConfig* toPromptSyncedInputModule() { return nullptr; }
    virtual IAudioStreamDistributorConfig* toAudioStreamDistributor() { return nullptr; }
    virtual ISampleRateConverterConfig* toSampleRateConverter() { return nullptr; }
    virtual IAudioSegmentationModuleConfig* toAudioSegmentationModule() { return nullptr; }
    virtual IAudioSignalAnalysisConfig* toAudioSignalAnalysis() { return nullptr; }
    virtual IPrompterAudioConfig* toPrompter() { return nullptr; }
    virtual IAudioTimingMeasureConfig* toAudioTimingMeasure() { return nullptr; }

    /// The name of the module instance.
    virtual String getName() const = 0;
};

} // namespace velora::audio
