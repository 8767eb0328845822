/*
 * Keeps chunks for reuse by moving them between two queues: lend() takes one from spare_ or
 * creates it and enters it in lent_, and takeBack() moves it back. Whatever is still lent dies
 * with the object.
 */
#include "audio/processing/ReferenceChunks.h"

#include "common/MakeUnique.h"

#include <climits>

namespace velora::audio {

ReferenceChunks::~ReferenceChunks()
{
    takeAllBack();
    while (!spare_.isEmpty())
        delete spare_.pop();
}

AudioChunkImpl* ReferenceChunks::lend(AudioFormat const& format, int sampleCount, Array<short>& samples)
{
    // Holds the chunk until it is handed out, so each failing return below deletes it.
    std::unique_ptr<AudioChunkImpl> chunk(static_cast<AudioChunkImpl*>(const_cast<IAudioChunk*>(spare_.pop())));
    ResultCode rc = RC_ERROR;

    // The begin-of-stream mark cannot be taken off a chunk.
    if (chunk && !chunk->isBeginOfStream())
        rc = chunk->initChunk(nextChunkId_, format, chunk->getChannelMeaning());
    else if (chunk = common::makeUnique<AudioChunkImpl>(); chunk)
        rc = chunk->initChunk(nextChunkId_, format);

    // The entry in lent_ is made last, so that no failed step leaves a dangling pointer there.
    if (rc != RC_OK || chunk->pullAudioData(samples) != RC_OK || samples.resizeForOverwrite(sampleCount) == nullptr ||
        lent_.push(chunk.get()) != RC_OK)
        return nullptr;
    nextChunkId_ = nextChunkId_ < INT_MAX ? nextChunkId_ + 1 : kFirstChunkId;
    chunk->setChunkState(AudioChunkImpl::CHUNK_ON_TOUR);
    return chunk.release();
}

bool ReferenceChunks::takeBack(IAudioChunk const* chunk)
{
    if (!lent_.remove(chunk))
        return false;
    // A chunk that finds no place in spare_ is deleted, since nothing else would own it.
    if (spare_.push(chunk) != RC_OK)
        delete chunk;
    return true;
}

void ReferenceChunks::takeAllBack()
{
    while (!lent_.isEmpty())
        takeBack(lent_.front());
}

} // namespace velora::audio
