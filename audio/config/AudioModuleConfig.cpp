/*
 * Chooses the configuration class of a module by the "type" in its JSON object and leaves the
 * building to that class. A constant table pairs each type name with a build function. The builder
 * checks the JSON handle, reads the type, searches the table and passes the object on to the row
 * that matches.
 */
#include "audio/config/AudioModuleConfig.h"

#include "audio/config/AudioInputFromFileConfig.h"
#include "audio/config/AudioInputWrapperConfig.h"
#include "audio/config/AudioOutputToFileConfig.h"
#include "audio/config/AudioOutputWrapperConfig.h"
#include "audio/config/AudioRefChannelModuleConfig.h"
#include "audio/config/AudioSegmentationModuleConfig.h"
#include "audio/config/AudioSignalAnalysisConfig.h"
#include "audio/config/AudioStreamDistributorConfig.h"
#include "audio/config/AudioTimingMeasureConfig.h"
#include "audio/config/DefaultAudioInputModuleConfig.h"
#include "audio/config/DefaultAudioOutputModuleConfig.h"
#include "audio/config/PromptSyncedInputModuleConfig.h"
#include "audio/config/PrompterAudioConfig.h"
#include "audio/config/SampleRateConverterConfig.h"
#include "audio/config/SpeechSignalEnhancementConfig.h"

namespace velora::audio {
namespace {

struct sModuleType
{
    std::string_view name;
    ResultCode (*build)(config::sNode const& object, IAudioModuleConfig*& built);
};

// Fixing `IAudioModuleConfig` as the result type gives the build functions of all classes one
// signature, so that they fit in one array.
template <class Config>
constexpr sModuleType moduleType()
{
    return {Config::kType, &config::build<Config, IAudioModuleConfig>};
}

// To add a module type, include its header above and add a row; the array takes its length from
// the rows. Type names must differ, since the first match wins.
constexpr std::array kModuleTypes{
    moduleType<DefaultAudioInputModuleConfig>(), moduleType<DefaultAudioOutputModuleConfig>(),
    moduleType<AudioInputFromFileConfig>(),      moduleType<AudioOutputToFileConfig>(),
    moduleType<AudioInputWrapperConfig>(),       moduleType<AudioOutputWrapperConfig>(),
    moduleType<AudioRefChannelModuleConfig>(),   moduleType<SpeechSignalEnhancementConfig>(),
    moduleType<PromptSyncedInputModuleConfig>(), moduleType<AudioStreamDistributorConfig>(),
    moduleType<SampleRateConverterConfig>(),     moduleType<AudioSegmentationModuleConfig>(),
    moduleType<AudioSignalAnalysisConfig>(),     moduleType<PrompterAudioConfig>(),
    moduleType<AudioTimingMeasureConfig>(),
};

} // namespace

ResultCode AudioModuleConfig::buildIAudioModuleConfig(common::IApplicationCallback* callback,
                                                      common::IJSONParsingErrorReporter* reporter,
                                                      common::IJSONParsingContext const* context,
                                                      common::JsonHandle json, IAudioModuleConfig*& built) const
{
    config::sNode const object{callback, reporter, context, json};
    if (!json.isValid())
        return object.fail(config::kInvalidJsonInput);
    // The null test has to come before the search, because comparing a `string_view` with a null
    // pointer is undefined.
    char const* const type = config::readType(object);
    if (type == nullptr)
        return RC_ERROR;

    // Compares the characters, not the pointers. "AudioInputFromFile", for example, matches the
    // third row, so `AudioInputFromFileConfig` is built and its result code is returned unchanged.
    for (sModuleType const& candidate : kModuleTypes) {
        if (candidate.name == type)
            return candidate.build(object, built);
    }
    return object.fail("Unknown sub-type", type);
}

} // namespace velora::audio
