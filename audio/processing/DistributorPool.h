#pragma once

#include "audio/stream/ChunkBufferQueue.h"

#include <array>
#include <memory>

namespace velora::audio {

/// The chunks of one output of the distributor. Until it is prepared it has none, and every operation fails cleanly.
///
/// A consumer may be reading a chunk on its own thread just when that chunk is given up. So chunks that are out are
/// not reused or freed then: their queue is set aside until they are back, and a new one takes over. It has no lock.
class DistributorPool
{
public:
    bool isPrepared() const { return current_.chunks != nullptr; }
    bool isPreparedFor(AudioFormat const& format) const { return isPrepared() && format == format_; }

    /// Replaces all chunks. A failure changes nothing.
    ResultCode prepare(int count, AudioFormat const& format);

    int emptyCount() const { return isPrepared() ? current_.chunks->hasEmptyChunks() : 0; }
    int filledCount() const { return isPrepared() ? current_.chunks->hasFilledChunks() : 0; }

    /// Queues a chunk made of the listed channels, counted from 1, of planar `input` with `frames` in each.
    ResultCode fill(short const* input, int frames, Array<int> const& channels);

    ResultCode lend(IAudioChunk const*& chunk);

    /// Fails for a chunk that is not out.
    ResultCode takeBack(IAudioChunk const* chunk);

    /// -1 for a stranger.
    int idOf(IAudioChunk const* chunk) const;

    /// Empties the chunks that wait for the consumer, and counts them.
    ResultCode dropFilled(int& dropped);

    /// Both make the pool whole and empty again, and count the chunks that were out. The first is for a consumer that
    /// is still there, the second for one that is gone.
    ResultCode writeOff(int& onTour);
    ResultCode reclaim(int& onTour);

private:
    /// Bounds the memory that a consumer which never returns its chunks can tie up.
    static constexpr int kMaxSetAside = 4;

    struct sQueue
    {
        std::unique_ptr<ChunkBufferQueue> chunks;
        int onTour = 0;

        bool takeBack(IAudioChunk const* chunk);
    };

    /// Null when all places are taken.
    sQueue* placeAside_();
    ResultCode resetInPlace_(int& onTour);

    int count_ = 0;
    AudioFormat format_;
    sQueue current_;
    std::array<sQueue, kMaxSetAside> setAside_;
};

} // namespace velora::audio
