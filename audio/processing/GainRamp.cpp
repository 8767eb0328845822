#include "audio/processing/GainRamp.h"

#include <algorithm>

namespace velora::audio {
namespace {

/// The upper 15 bits of the gain are applied. Truncating towards zero adds no offset and cannot overflow.
short scale(short sample, std::uint32_t gain)
{
    return static_cast<short>(sample * static_cast<short>(gain >> 16) / 32768);
}

std::uint32_t distance(std::uint32_t a, std::uint32_t b)
{
    return a > b ? a - b : b - a;
}

} // namespace

void GainRamp::setLevel(int level)
{
    target_ = level == kFullLevel ? kUnity : level * (kUnity / kFullLevel);
}

void GainRamp::setSampleRate(int sampleRate)
{
    rampFrames_ = static_cast<int>(std::int64_t{kRampMilliseconds} * sampleRate / 1000);
}

void GainRamp::apply(short const* in, int count, int channels, short* out)
{
    int ramped = 0;
    if (int const frames = count / channels; current_ != target_ && frames > 0) {
        ramp_(in, frames, channels, out);
        ramped = frames * channels;
    }
    std::transform(in + ramped, in + count, out + ramped, [gain = current_](short x) { return scale(x, gain); });
}

void GainRamp::ramp_(short const* in, int frames, int channels, short* out)
{
    std::uint32_t const step = distance(current_, target_) / std::clamp(rampFrames_, 1, frames);
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel)
            out[channel * frames + frame] = scale(in[channel * frames + frame], current_);

        if (distance(current_, target_) <= step)
            current_ = target_;
        else
            current_ = current_ < target_ ? current_ + step : current_ - step;
    }
    // The step is rounded down, so a short block can end just before the target.
    current_ = target_;
}

} // namespace velora::audio
