#pragma once

#include "common/logging/LogModule.h"
#include "common/threads/WaitCondition.h"

#include <cstdint>

namespace velora::audio {

/// Spaces chunks as a capture device would. The clock and the sleeps know whole milliseconds only, so the fractions,
/// and whatever a chunk came late, are carried over to the next chunks and the stream does not drift.
class ChunkPacer
{
public:
    /// The first chunk is due one chunk's duration from now.
    ChunkPacer(common::logging::LogModule const& log, int sampleRate, int samplesPerChannel);

    /// Returns when the next chunk is due, or as soon as `stopped` is open.
    void waitForNextChunk(common::WaitCondition& stopped);

private:
    common::logging::LogModule const& log_;
    std::int64_t const chunkUs_;
    int fractionUs_ = 0;
    std::uint32_t dueTime_; ///< of the latest chunk; it wraps with the clock
};

} // namespace velora::audio
