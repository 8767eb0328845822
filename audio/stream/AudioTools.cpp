// Names, and the routines that produce samples.
#include "audio/stream/AudioTools.h"

#include "platform/core/Random.h"

#include <algorithm>
#include <climits>

namespace velora::audio {

namespace {

bool containsDelimiter(String const& name)
{
    return name.indexOf(AudioModuleDelimiter) >= 0;
}

bool areUsable(Array<short> const& in, int channels, Array<short> const& out)
{
    return in.isValid() && out.isValid() && channels >= 1;
}

// Two channels of three frames, L0 L1 L2 R0 R1 R2, become L0 R0 L1 R1 L2 R2: frame 2 of channel 1
// lands at 2 * 2 + 1 = 5.
void interleave(short const* planar, int channels, int frames, short* interleaved)
{
    for (int channel = 0; channel < channels; ++channel, planar += frames) {
        for (int frame = 0; frame < frames; ++frame)
            interleaved[frame * channels + channel] = planar[frame];
    }
}

void deinterleave(short const* interleaved, int channels, int frames, short* planar)
{
    for (int channel = 0; channel < channels; ++channel, planar += frames) {
        for (int frame = 0; frame < frames; ++frame)
            planar[frame] = interleaved[frame * channels + channel];
    }
}

template <class Reorder>
ResultCode changeLayout(Array<short> const& in, int channels, Array<short>& out, Reorder reorder)
{
    if (!areUsable(in, channels, out))
        return RC_ERROR;
    if (channels == 1) {
        out = in;
        return RC_OK;
    }

    // Should `out` be `in`, this second handle keeps the samples and makes `out` move to a body of its own.
    Array<short> const source = in; // NOLINT(performance-unnecessary-copy-initialization)
    // Seven samples in two channels make three frames; the seventh is dropped.
    int const frames = source.count() / channels;
    short* const target = out.resizeForOverwrite(frames * channels);
    if (target != nullptr && frames > 0)
        reorder(source.data(), channels, frames, target);
    return toResult(target != nullptr);
}

/// Where to write the first `count` samples of `in` once changed, one by one; null on failure. It may move `in`.
short* prepareOutput(Array<short> const& in, int count, Array<short>& out)
{
    // A separate `out` may lose its old content. In place the samples must survive, so only the
    // tail is cut and the body made writable.
    if (&in != &out)
        return out.resizeForOverwrite(count);
    out.erase(count, out.count() - count);
    return out.writableData();
}

/// The gain is a Q31 number, of which the upper 15 bits are applied.
void ramp(short const* source, int frames, _FadeDirection direction, short* target)
{
    constexpr int kUnity = INT_MAX;
    // Four frames give a step of 536870911. A fade-in then applies 0, 8191, 16383 and 24575 of
    // 32768, so it starts silent and stops one step short of unity; a fade-out applies 24576,
    // 16384, 8192 and 0. Because the division truncates, the gain stays within the range of an
    // int.
    int const step = (direction == FADE_IN ? kUnity : -kUnity) / frames;
    int gain = direction == FADE_IN ? 0 : kUnity + step;
    for (int frame = 0; frame < frames; ++frame, gain += step)
        target[frame] = static_cast<short>((source[frame] * (gain >> 16)) >> 15);
}

} // namespace

bool AudioTools::isValidName(String const& name)
{
    return name.isValid() && !containsDelimiter(name);
}

bool AudioTools::isValidName(Array<String> const& names)
{
    // An empty list passes, and the validity of the texts is not tested here.
    return std::none_of(names.begin(), names.end(), containsDelimiter);
}

ResultCode AudioTools::mux(Array<short> const& in, int channels, Array<short>& out)
{
    return changeLayout(in, channels, out, interleave);
}

ResultCode AudioTools::deMux(Array<short> const& in, int channels, Array<short>& out)
{
    return changeLayout(in, channels, out, deinterleave);
}

ResultCode AudioTools::fade(Array<short> const& in, int channels, _FadeDirection direction, Array<short>& out)
{
    if (!areUsable(in, channels, out))
        return RC_ERROR;
    int const frames = in.count() / channels;
    int const count = frames * channels;
    short* const target = prepareOutput(in, count, out);
    if (target == nullptr)
        return RC_ERROR;

    // Without a whole frame `count` is 0, so `ramp`, which divides by `frames`, is not called.
    // `in.data()` is asked for only now because `prepareOutput` may have moved the samples.
    for (int first = 0; first < count; first += frames)
        ramp(in.data() + first, frames, direction, target + first);
    return RC_OK;
}

ResultCode AudioTools::biquadFilter(Array<short> const& in, int* state, Array<short>& out)
{
    constexpr int kInputGain = 755;
    constexpr int kFeedback = 510;
    constexpr int kScale = 1000;

    int const count = in.count();
    short* const target = in.isValid() && state != nullptr ? prepareOutput(in, count, out) : nullptr;
    if (target == nullptr)
        return RC_ERROR;

    short const* const source = in.data();
    int x1 = state[0];
    int x2 = state[1];
    int y1 = state[2];
    int y2 = state[3];
    for (int index = 0; index < count; ++index) {
        int const x = source[index];
        // From a zero state, a constant input of 1000 gives 755, 385, 196 and so on down to 0: the
        // difference vanishes after the first sample and the feedback shrinks what is left. Each
        // input is read before its place is written, so filtering in place works.
        auto const y = static_cast<short>((kInputGain * (x - x1) + kFeedback * y1) / kScale);
        target[index] = y;
        x2 = std::exchange(x1, x);
        y2 = std::exchange(y1, y);
    }
    state[0] = x1;
    state[1] = x2;
    state[2] = y1;
    state[3] = y2;
    return RC_OK;
}

Array<short> AudioTools::biquadFilter(Array<short> data, int* state)
{
    // This form returns no result code, so an invalid array has to carry the failure.
    if (biquadFilter(data, state, data) != RC_OK)
        data.setInvalid();
    return data;
}

ResultCode AudioTools::generateWhiteNoise(Array<short>& out, int count, int dB)
{
    // Above 0 dB the call fails with `out` left untouched.
    short* const target = dB <= 0 ? out.resizeForOverwrite(count) : nullptr;
    if (target == nullptr)
        return RC_ERROR;

    int const span = calcLog2LinForU16(dB);
    // Becomes the smallest power of ten above the span, and at least 10: a span of 6553 gives
    // 10000.
    int modulus = 10;
    while (modulus <= span)
        modulus *= 10;

    std::generate_n(target, count, [&] {
        int drawn = Vantrel_PAL_rand() % modulus;
        // Draws above the span are thrown away, not folded back, which would favour the low
        // values.
        while (drawn > span)
            drawn = Vantrel_PAL_rand() % modulus;
        // Centres the range around zero: a span of 6553 gives -3276 to 3277.
        return static_cast<short>(drawn - span / 2);
    });
    return RC_OK;
}

} // namespace velora::audio
