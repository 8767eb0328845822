#include "platform/engine/MicrophoneChannel.h"

#include <algorithm>
#include <limits>

namespace velora::engine {
namespace {

/// A microphone at full scale has cut its peaks off: the echo in it no longer follows the reference.
bool isOverloaded(short const* microphone, int count)
{
    return std::any_of(microphone, microphone + count, [](short sample) {
        return sample == std::numeric_limits<short>::max() || sample == std::numeric_limits<short>::min();
    });
}

} // namespace

bool MicrophoneChannel::init(sSettings const& settings)
{
    frameShift_ = settings.frameShift;
    hasEcho_ = settings.refIn > 0;
    if (!noiseReducer_.init(settings) || !microphone_.allocate(frameShift_))
        return false;
    highPass_.init(settings.sampleRate);
    return !hasEcho_ || (pathFilter_.init(settings) && suppressor_.init(settings));
}

void MicrophoneChannel::process(short const* microphone, short const* const* references, short* out)
{
    if (!hasEcho_) {
        std::copy_n(microphone, frameShift_, out);
        highPass_.apply(out, frameShift_);
        noiseReducer_.process(out);
        return;
    }

    std::copy_n(microphone, frameShift_, microphone_.data());
    highPass_.apply(microphone_.data(), frameShift_);
    // The noise reducer hands out the frame before; the suppressor's gains, learned then, belong to it.
    // What an overloaded frame taught would be a wrong path, learned with confidence.
    pathFilter_.process(microphone_.data(), references, out, !isOverloaded(microphone, frameShift_));
    noiseReducer_.process(out);
    suppressor_.apply(out);
    suppressor_.learn(pathFilter_.wrongEcho());
}

void MicrophoneChannel::forgetAudio()
{
    highPass_.forgetAudio();
    pathFilter_.forgetAudio();
    suppressor_.forgetAudio();
    noiseReducer_.forgetAudio();
}

int MicrophoneChannel::speechProbability() const
{
    return noiseReducer_.speechProbability();
}

} // namespace velora::engine
