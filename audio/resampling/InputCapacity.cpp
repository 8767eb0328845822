/*
 * Computes the input buffer size in whole input chunks plus a fixed margin, after ruling out rate
 * pairs and chunk sizes that one converter call cannot handle.
 */
#include "audio/resampling/InputCapacity.h"

#include "speechsrc/SincFilter.h"
#include "speechsrc/SpeechSrc.h"

namespace velora::audio {
namespace {

constexpr long long kPercent = 100;
constexpr int kSpareChunks = 2;
constexpr int kFilterContext = 256;

/// The converter limits both the input that it looks at and the output that it delivers in one call.
bool canComplete(int inputRate, int outputRate, int outputFrames)
{
    if (inputRate == outputRate)
        return true;
    // The ratio is scaled by kOneQ16, and so is the limit, which avoids a division that would lose
    // the fraction.
    return outputFrames <= kSrcMaxFramesPerCall && outputFrames * speechsrc::sRatio(inputRate, outputRate).inPerOut <=
                                                       kSrcMaxFramesPerCall * speechsrc::kOneQ16;
}

} // namespace

std::optional<int> inputCapacityFor(AudioFormat const& input, AudioFormat const& output)
{
    if (!input.isValid() || !output.isValid() ||
        !canComplete(input.getFrequency(), output.getFrequency(), output.getSamplesPerChannel()))
        return std::nullopt;

    long long const ratio = output.getFrequency() * kPercent / input.getFrequency();
    // A ratio of 0, when the output rate is under 1 % of the input rate, would be a divisor below.
    if (ratio == 0 || ratio > INT_MAX / input.getSamplesPerChannel())
        return std::nullopt;

    // For 480 frames at 48000 Hz to 160 at 16000 Hz, the ratio is 33, chunks is 1 and the capacity
    // is 3 * 480 + 256 = 1696.
    long long const chunks = output.getSamplesPerChannel() * kPercent / (ratio * input.getSamplesPerChannel());
    long long const capacity = (chunks + kSpareChunks) * input.getSamplesPerChannel() + kFilterContext;
    return capacity <= INT_MAX ? std::optional(static_cast<int>(capacity)) : std::nullopt;
}

} // namespace velora::audio
