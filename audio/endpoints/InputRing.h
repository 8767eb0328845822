#pragma once

#include "audio/stream/AudioChunkImpl.h"
#include "common/containers/Queue.h"
#include "common/logging/LogModule.h"

namespace velora::audio {

/// The input wrapper's chunks, each of them free, being filled, filled or lent. There are thousands, so they lie in
/// one block, where a returned chunk is recognised without a search. Only `create` allocates. It has no lock.
class InputRing
{
public:
    explicit InputRing(common::logging::LogModule const& log) : log_(log) {}

    ResultCode create(int chunkCount, AudioFormat const& format);

    int chunkCount() const { return chunks_.count(); }
    int freeCount() const { return freeChunks_.size(); }
    int filledCount() const { return filledChunks_.size(); }

    /// There must be a free chunk. It comes back through `putFilled` or `putFree`.
    AudioChunkImpl& takeFree() { return *freeChunks_.pop(); }
    void putFilled(AudioChunkImpl& chunk);
    void putFree(AudioChunkImpl& chunk);

    /// The oldest filled chunk goes to the sink, and comes back. Both log why they refuse.
    ResultCode lend(IAudioChunk const*& chunk);
    ResultCode takeBack(IAudioChunk const& chunk);

    /// Free the chunks that the sink has not fetched, or has not returned, and log the loss.
    void dropFilled();
    void reclaimLent();

    /// Frees the chunks that a sink which has let go did not fetch: nobody has lost them.
    void forgetFilled();

private:
    using ChunkQueue = common::Queue<AudioChunkImpl*>;

    static constexpr int kQueueBlockSize = 64;

    /// -1 for a chunk of somebody else, and null for such an id.
    int idOf_(IAudioChunk const& chunk) const;
    AudioChunkImpl* chunk_(int id) { return chunks_.writableAt(id); }

    common::logging::LogModule const& log_;
    Array<AudioChunkImpl> chunks_; ///< by id; never copied or resized, so the chunks stay in place
    ChunkQueue freeChunks_{kQueueBlockSize};
    ChunkQueue filledChunks_{kQueueBlockSize};
};

} // namespace velora::audio
