#include "audio/manager/ModuleFactory.h"

#include "audio/processing/AudioTimingMeasureImpl.h"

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
    factory::backbone<AudioTimingMeasureImpl, &IAudioModuleConfig::toAudioTimingMeasure>,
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
