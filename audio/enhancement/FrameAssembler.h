#pragma once

#include "audio/api/Common.h"

#include <optional>

namespace velora::audio {

/// One engine frame inside a planar block: channel c begins at `base + c * stride`.
struct sFrame
{
    short const* base;
    int stride;
};

/// Cuts chunks of any length into engine frames. Only a frame that straddles chunks is copied.
class FrameAssembler
{
public:
    ResultCode init(int frameShift, int channels);

    /// Takes the next frame from a chunk's samples, of which `position` per channel are used, and advances that. With
    /// too few left, it keeps them for the next chunk and yields nothing. The frame is good until the next call.
    std::optional<sFrame> next(Array<short> const& samples, int& position);

    /// Drops the frame that was begun, and returns its samples per channel.
    int clear() { return std::exchange(stagingFill_, 0); }

private:
    int frameShift_ = 0;
    int channels_ = 0;
    Array<short> stagingBuffer_;
    int stagingFill_ = 0;
};

} // namespace velora::audio
