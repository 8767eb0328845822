#include "audio/manager/ModuleFactory.h"

#include "audio/endpoints/AudioInputFromFile.h"
#include "audio/endpoints/AudioOutputToFile.h"
#include "audio/endpoints/DefaultAudioInput.h"
#include "audio/endpoints/DefaultAudioOutput.h"
#include "audio/enhancement/SpeechSignalEnhancementModuleImpl.h"
#include "audio/processing/AudioTimingMeasureImpl.h"
#include "audio/resampling/SampleRateConverterImpl.h"
#include "audio/processing/AudioRefChannelModuleImpl.h"
#include "audio/processing/AudioTimingMeasureImpl.h"
#include "audio/processing/PromptSyncedInputModuleImpl.h"

#include <initializer_list>

namespace velora::audio {
namespace {

/// One row for each type: `factory::input`, `factory::output` or `factory::backbone`, such as
///
///     factory::input<AudioInputFromFile, &IAudioModuleConfig::toAudioInputFromFile, false>,
///
/// The order is: device input, file input, device output, file output, reference channel, prompt-synced input,
/// distributor, enhancement, timing measure, segmentation, sample-rate converter.
constexpr std::initializer_list<sModuleType> kModuleTypes{
    factory::input<AudioInputFromFile, &IAudioModuleConfig::toAudioInputFromFile, false>,
    factory::output<AudioOutputToFile, &IAudioModuleConfig::toAudioOutputToFile>,
    factory::input<DefaultAudioInput, &IAudioModuleConfig::toDefaultAudioInput>,
    factory::output<DefaultAudioOutput, &IAudioModuleConfig::toDefaultAudioOutput>,
    factory::backbone<SpeechSignalEnhancementModuleImpl, &IAudioModuleConfig::toSpeechSignalEnhancement>,
    factory::backbone<AudioRefChannelModuleImpl, &IAudioModuleConfig::toAudioRefChannelModule>,
    factory::backbone<PromptSyncedInputModuleImpl, &IAudioModuleConfig::toPromptSyncedInputModule>,
    factory::backbone<AudioTimingMeasureImpl, &IAudioModuleConfig::toAudioTimingMeasure>,
    factory::backbone<SampleRateConverterImpl, &IAudioModuleConfig::toSampleRateConverter>,
};

} // namespace

sModuleType const* findModuleType(IAudioModuleConfig& config)
{
    for (sModuleType const& type : kModuleTypes) {
        if (type.matches(config))
            return &type;
    }
    return nullptr;
}

} // namespace velora::audio
