/*
 * Maps a module's configuration to the functions that create and destroy that module. A constant
 * table holds a row for each type that can be built, and the search hands out a pointer into it,
 * so the result needs no release and stays good while a created module lives.
 * `createModuleInstance_` stores that pointer beside the module, and the same row later destroys
 * it.
 */
#include "audio/manager/ModuleFactory.h"

#include "audio/endpoints/AudioInputFromFile.h"
#include "audio/endpoints/AudioOutputToFile.h"
#include "audio/endpoints/DefaultAudioInput.h"
#include "audio/endpoints/DefaultAudioOutput.h"
#include "audio/enhancement/SpeechSignalEnhancementModuleImpl.h"
#include "audio/processing/AudioRefChannelModuleImpl.h"
#include "audio/processing/AudioSegmentationModuleImpl.h"
#include "audio/processing/AudioStreamDistributorImpl.h"
#include "audio/processing/AudioTimingMeasureImpl.h"
#include "audio/processing/PromptSyncedInputModuleImpl.h"
#include "audio/resampling/SampleRateConverterImpl.h"

namespace velora::audio {
namespace {

constexpr sModuleType kModuleTypes[]{
    // Any arguments after the conversion go to the constructor: `false` in the next row reaches
    // `AudioInputFromFile` after the name and the result.
    factory::input<DefaultAudioInput, &IAudioModuleConfig::toDefaultAudioInput>,
    factory::input<AudioInputFromFile, &IAudioModuleConfig::toAudioInputFromFile, false>,
    factory::output<DefaultAudioOutput, &IAudioModuleConfig::toDefaultAudioOutput>,
    factory::output<AudioOutputToFile, &IAudioModuleConfig::toAudioOutputToFile>,
    factory::backbone<AudioRefChannelModuleImpl, &IAudioModuleConfig::toAudioRefChannelModule>,
    factory::backbone<PromptSyncedInputModuleImpl, &IAudioModuleConfig::toPromptSyncedInputModule>,
    factory::backbone<AudioStreamDistributorImpl, &IAudioModuleConfig::toAudioStreamDistributor>,
    factory::backbone<SpeechSignalEnhancementModuleImpl, &IAudioModuleConfig::toSpeechSignalEnhancement>,
    factory::backbone<AudioTimingMeasureImpl, &IAudioModuleConfig::toAudioTimingMeasure>,
    factory::backbone<AudioSegmentationModuleImpl, &IAudioModuleConfig::toAudioSegmentationModule>,
    factory::backbone<SampleRateConverterImpl, &IAudioModuleConfig::toSampleRateConverter>,
};

} // namespace

sModuleType const* findModuleType(IAudioModuleConfig& config)
{
    // The first match wins, so the order of the rows would decide if a configuration answered two
    // conversions.
    for (sModuleType const& type : kModuleTypes) {
        if (type.matches(config))
            return &type;
    }
    return nullptr;
}

} // namespace velora::audio
