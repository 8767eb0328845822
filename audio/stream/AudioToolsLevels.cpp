// Decibels and root-mean-square levels.
#include "audio/stream/AudioTools.h"
#include "common/logging/Log.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velora::audio {

namespace {

constexpr int kFullScaleS16 = 32768;
constexpr int kFullScaleU16 = 65535;

/// Divides by multiplying: many ARM cores have no divide instruction, and no vector unit has one for integers.
///
/// With 2^shift ≥ 2^31 × divisor, the reciprocal is rounded up by so little that no dividend below 2^31 reaches the
/// next quotient early, so the result is exact. The smallest such shift keeps the reciprocal within 32 bits.
class Divider
{
public:
    explicit Divider(std::uint32_t divisor)
    {
        while ((std::uint64_t{1} << (shift_ - kDividendBits)) < divisor)
            ++shift_;
        reciprocal_ = static_cast<std::uint32_t>(((std::uint64_t{1} << shift_) + divisor - 1) / divisor);
    }

    std::uint32_t divide(std::uint32_t dividend) const
    {
        return static_cast<std::uint32_t>((std::uint64_t{dividend} * reciprocal_) >> shift_);
    }

private:
    static constexpr int kDividendBits = 31;

    int shift_ = kDividendBits;
    std::uint32_t reciprocal_ = 0;
};

std::uint32_t sumOfShares(short const* samples, int count, int stride, Divider const& divider)
{
    std::uint32_t sum = 0;
    for (int index = 0; index < count * stride; index += stride)
        sum += divider.divide(samples[index] * samples[index]);
    return sum;
}

bool isWindowUsable(int frames, int length, unsigned int offset)
{
    // A window of the last frame alone is inside the block: the level analysis meets one whenever an interval ends
    // one frame before a chunk does.
    return length > 0 && std::int64_t{offset} + length <= frames;
}

} // namespace

int AudioTools::calcLog2Lin(int dB, int reference)
{
    // The factor may be infinite, and zero times that is no number.
    if (reference == 0)
        return 0;
    return static_cast<int>(std::clamp<double>(reference * std::pow(10.0, dB / 20.0), INT_MIN, INT_MAX));
}

int AudioTools::calcLog2LinForS16(int dB)
{
    return calcLog2Lin(std::min(dB, 0), kFullScaleS16);
}

int AudioTools::calcLog2LinForU16(int dB)
{
    return calcLog2Lin(std::min(dB, 0), kFullScaleU16);
}

Array<int> AudioTools::getRMSi(Array<short> const& data, int channels)
{
    Array<int> levels;
    int const frames = channels >= 1 ? data.count() / channels : 0;
    int* const level = frames > 0 ? levels.resizeForOverwrite(channels) : nullptr;
    if (level == nullptr)
        return levels;

    Divider const divider(frames);
    for (int channel = 0; channel < channels; ++channel)
        level[channel] = static_cast<int>(isqrt_(sumOfShares(data.data() + channel, frames, channels, divider)));
    return levels;
}

ResultCode AudioTools::getRMS(LogModule const& log, Array<short> const& data, int channels, int windowLength,
                              unsigned int offset, Array<int>& levels)
{
    levels.clear();
    if (data.count() == 0 || channels < 1)
        return toResult(levels.isValid());

    int const frames = data.count() / channels;
    int const length = windowLength < 0 ? frames : windowLength;
    if (!isWindowUsable(frames, length, offset))
        return LOG_FAILURE(log, " getRMS(): param check failed.");
    int* const level = levels.resizeForOverwrite(channels);
    if (level == nullptr)
        return RC_ERROR;

    Divider const divider(length);
    short const* block = data.data();
    for (int channel = 0; channel < channels; ++channel, block += frames)
        level[channel] = static_cast<int>(isqrt_(sumOfShares(block + offset, length, 1, divider)));
    return RC_OK;
}

Array<int> AudioTools::getRMS(LogModule const& log, Array<short> const& data, int channels, int windowLength,
                              unsigned int offset)
{
    Array<int> levels;
    if (getRMS(log, data, channels, windowLength, offset, levels) != RC_OK)
        levels.setInvalid();
    return levels;
}

unsigned int AudioTools::isqrt_(unsigned int n)
{
    unsigned int root = 0;
    for (unsigned int bit = 1U << 30; bit != 0; bit >>= 2) {
        unsigned int const trial = root + bit;
        root >>= 1;
        if (n >= trial) {
            n -= trial;
            root += bit;
        }
    }
    return root;
}

} // namespace velora::audio
