/*
 * Yields frames from planar chunks, pointing into the chunk where it can and into a staging buffer
 * otherwise.
 */
#include "audio/enhancement/FrameAssembler.h"

#include <algorithm>

namespace velora::audio {

ResultCode FrameAssembler::init(int frameShift, int channels)
{
    frameShift_ = frameShift;
    channels_ = channels;
    stagingBuffer_.resize(frameShift * channels);
    return toResult(stagingBuffer_.isValid());
}

std::optional<sFrame> FrameAssembler::next(Array<short> const& samples, int& position)
{
    int const length = samples.count() / channels_;
    int const taken = std::min(frameShift_ - stagingFill_, length - position);
    short const* const first = samples.data() + position;
    position += taken;
    if (taken == frameShift_)
        return sFrame{first, length};

    short* const staged = stagingBuffer_.writableData();
    for (std::ptrdiff_t channel = 0; channel < channels_; ++channel)
        std::copy_n(first + channel * length, taken, staged + channel * frameShift_ + stagingFill_);
    // With a shift of 160 and 100 staged, a chunk with 80 left gives 60 and the fill wraps to 0,
    // completing the frame; `taken > 0` keeps a used-up chunk from yielding one.
    stagingFill_ = (stagingFill_ + taken) % frameShift_;
    return stagingFill_ == 0 && taken > 0 ? std::optional(sFrame{staged, frameShift_}) : std::nullopt;
}

} // namespace velora::audio
