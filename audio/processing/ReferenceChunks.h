#pragma once

#include "audio/stream/AudioChunkImpl.h"
#include "common/containers/Queue.h"

namespace velora::audio {

/// The two-channel chunks of a reference channel. It owns them, also while they are lent, and reuses them. It has no
/// lock.
class ReferenceChunks
{
public:
    ReferenceChunks() = default;
    ~ReferenceChunks();
    ReferenceChunks(ReferenceChunks const&) = delete;
    ReferenceChunks& operator=(ReferenceChunks const&) = delete;

    /// An empty chunk with the next id, and in `samples` its storage for `sampleCount` samples, to be filled and given
    /// to the chunk. Null when there is no memory.
    AudioChunkImpl* lend(AudioFormat const& format, int sampleCount, Array<short>& samples);

    /// False for a chunk that is not out. `chunk` is only compared.
    bool takeBack(IAudioChunk const* chunk);
    void takeAllBack();

    int lent() const { return lent_.size(); }

private:
    static constexpr int kFirstChunkId = 500;
    static constexpr int kChunksPerBlock = 16;

    common::Queue<IAudioChunk const*> lent_{kChunksPerBlock};
    common::Queue<IAudioChunk const*> spare_{kChunksPerBlock};
    int nextChunkId_ = kFirstChunkId;
};

} // namespace velora::audio
