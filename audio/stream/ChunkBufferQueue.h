#pragma once

#include "audio/stream/AudioChunkImpl.h"
#include "common/containers/Queue.h"
#include "common/threads/Mutex.h"

namespace velora::audio {

/// A producer's pool of chunks. A chunk goes round: empty, in fill, filled, with the consumer, empty. Only construction
/// and `enlargeBy` allocate. Any thread may call any operation; failures are results, and nothing is logged.
class ChunkBufferQueue
{
public:
    ChunkBufferQueue(int count, AudioFormat format, ResultCode& rc);

    /// No chunk may still be with the consumer.
    ~ChunkBufferQueue();
    ChunkBufferQueue(ChunkBufferQueue const&) = delete;
    ChunkBufferQueue& operator=(ChunkBufferQueue const&) = delete;

    /// After a failure, the chunks that were added stay.
    ResultCode enlargeBy(int n);

    /// The producer takes a chunk, fills it, makes it `CHUNK_FILLED` and gives it back.
    ResultCode getEmptyChunk(AudioChunkImpl*& chunk);
    ResultCode returnFilledChunk(AudioChunkImpl const* chunk);

    /// The oldest filled chunk. The producer makes it `CHUNK_ON_TOUR` when it lends it.
    ResultCode getFilledChunk(AudioChunkImpl*& chunk);

    /// Makes a chunk of this pool empty, wherever it is. Fails for one that is empty and queued already, such as a
    /// chunk that the consumer returns after a reset.
    ResultCode returnChunk(AudioChunkImpl* chunk);

    /// Makes every chunk empty, and counts those that were with the consumer. Fails while one is in fill.
    ResultCode resetBuffer(int& onTour);

    /// Makes every chunk in `state` empty, and counts them. Fails while one is in fill.
    ResultCode cleanUpBuffer(AudioChunkImpl::eChunkState state, int& count);

    int hasEmptyChunks() const;
    int hasFilledChunks() const;

    /// The pool's own view of a chunk that a consumer returned; null for any other. `chunk` is only compared.
    AudioChunkImpl* findChunk(IAudioChunk const* chunk) const;
    bool yourChunk(IAudioChunk const* chunk) const { return findChunk(chunk) != nullptr; }

private:
    using ChunkQueue = common::Queue<AudioChunkImpl*>;

    static constexpr int kQueueBlockSize = 16;

    struct sSlot
    {
        AudioChunkImpl* chunk; ///< owned
        ChunkQueue* queue;     ///< the one that holds the chunk; none while it is out
    };

    /// The slot of a chunk of this pool, or -1.
    int indexOf_(IAudioChunk const* chunk) const ZQ_REQUIRES(mutex_);

    /// Takes the chunk off its queue and puts it at the end of another, or of none.
    void move_(AudioChunkImpl const* chunk, ChunkQueue* to) ZQ_REQUIRES(mutex_);
    void recycle_(AudioChunkImpl* chunk) ZQ_REQUIRES(mutex_);
    bool isIn_(IAudioChunk const* chunk, ChunkQueue const& queue) const ZQ_REQUIRES(mutex_);

    mutable common::Mutex mutex_;
    AudioFormat const format_;
    Array<sSlot> slots_ ZQ_GUARDED_BY(mutex_); ///< by chunk id
    ChunkQueue filled_ ZQ_GUARDED_BY(mutex_){kQueueBlockSize};
    ChunkQueue empty_ ZQ_GUARDED_BY(mutex_){kQueueBlockSize};
    ChunkQueue inFill_ ZQ_GUARDED_BY(mutex_){kQueueBlockSize};

    /// Chunks mostly come back in the order of their ids, so a search begins where the last one ended.
    mutable int lastFound_ ZQ_GUARDED_BY(mutex_) = 0;
};

} // namespace velora::audio
