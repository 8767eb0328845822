#pragma once

#include "audio/stream/AudioFormat.h"

#include <optional>

namespace velora::audio {

/// The frames of input that a converter must hold so that another input chunk always fits while an output chunk is
/// incomplete. Empty when there is no such number, or when the converter could never complete an output chunk.
std::optional<int> inputCapacityFor(AudioFormat const& input, AudioFormat const& output);

} // namespace velora::audio
