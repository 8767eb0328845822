#pragma once

#include "audio/config/IAudioModuleConfig.h"
#include "audio/config/IAudioScenarioConfig.h"

#include <string>

namespace velora::test {

/// Every value in getter order, under each conversion that answers: "m InputWrapper(30000)". "-" is an absent value.
std::string describe(audio::IAudioModuleConfig& config);
std::string describe(audio::IAudioScenarioConfig const& config);

} // namespace velora::test
