/*
 * Moves the chunks of one output through a cycle: fill() copies samples into an empty chunk and
 * queues it, lend() gives a queued chunk out, and takeBack() makes it empty again. The count in
 * onTour decides whether a queue can be replaced directly or has to be set aside first. A queue
 * set aside serves only takeBack(), and is freed with its last chunk.
 */
#include "audio/processing/DistributorPool.h"

#include "common/MakeUnique.h"

#include <algorithm>
#include <climits>

namespace velora::audio {
namespace {

ResultCode copyChannels(short const* input, int frames, Array<int> const& channels, AudioChunkImpl& chunk)
{
    Array<short> samples;
    // Dividing keeps the product below from overflowing: with 2 channels, more than 1073741823
    // frames are refused. The list must not be empty, since its count is the divisor.
    if (frames > INT_MAX / channels.count() || chunk.pullAudioData(samples) != RC_OK)
        return RC_ERROR;
    short* target = samples.resizeForOverwrite(frames * channels.count());
    if (target == nullptr)
        return RC_ERROR;
    // Channels are written in list order, one block each. With 480 frames, channel 2 is read from
    // input + 480; the numbers are not checked against the input's size.
    for (int const channel : channels)
        target = std::copy_n(input + (channel - 1) * frames, frames, target);
    return chunk.setAudioData(samples);
}

} // namespace

ResultCode DistributorPool::prepare(int count, AudioFormat const& format)
{
    sQueue* const aside = placeAside_();
    // Both steps that can fail, finding a place and creating the queue, come before any member
    // changes. A place is needed only while chunks are out.
    if (current_.onTour > 0 && aside == nullptr)
        return RC_ERROR;
    auto chunks = common::makeChecked<ChunkBufferQueue>(count, format);
    if (!chunks)
        return RC_ERROR;

    // The count moves along with the queue, so the chunks that are out are still counted down
    // there.
    if (current_.onTour > 0)
        *aside = std::move(current_);
    current_ = {std::move(chunks), 0};
    count_ = count;
    format_ = format;
    return RC_OK;
}

ResultCode DistributorPool::fill(short const* input, int frames, Array<int> const& channels)
{
    AudioChunkImpl* chunk = nullptr;
    if (!isPrepared() || current_.chunks->getEmptyChunk(chunk) != RC_OK)
        return RC_ERROR;
    if (copyChannels(input, frames, channels, *chunk) != RC_OK) {
        // Without this, each failed copy would leave the pool one empty chunk short.
        current_.chunks->returnChunk(chunk);
        return RC_ERROR;
    }
    chunk->setChunkState(AudioChunkImpl::CHUNK_FILLED);
    return current_.chunks->returnFilledChunk(chunk);
}

ResultCode DistributorPool::lend(IAudioChunk const*& chunk)
{
    AudioChunkImpl* filled = nullptr;
    if (!isPrepared() || current_.chunks->getFilledChunk(filled) != RC_OK)
        return RC_ERROR;
    ++current_.onTour;
    chunk = filled;
    return filled->setChunkState(AudioChunkImpl::CHUNK_ON_TOUR);
}

bool DistributorPool::sQueue::takeBack(IAudioChunk const* chunk)
{
    AudioChunkImpl* const own = chunks ? chunks->findChunk(chunk) : nullptr;
    // A chunk of this queue that is not out is refused too, so that onTour is not lowered for it.
    if (own == nullptr || own->getChunkState() != AudioChunkImpl::CHUNK_ON_TOUR)
        return false;
    --onTour;
    return chunks->returnChunk(own) == RC_OK;
}

ResultCode DistributorPool::takeBack(IAudioChunk const* chunk)
{
    if (current_.takeBack(chunk))
        return RC_OK;
    for (sQueue& queue : setAside_) {
        if (!queue.takeBack(chunk))
            continue;
        // Its last chunk is back, so the queue is freed, and its place can be used by
        // placeAside_() again.
        if (queue.onTour == 0)
            queue.chunks.reset();
        return RC_OK;
    }
    return RC_ERROR;
}

int DistributorPool::idOf(IAudioChunk const* chunk) const
{
    // Looks only in the current queue, so a chunk of a queue set aside also gives -1.
    AudioChunkImpl const* const own = isPrepared() ? current_.chunks->findChunk(chunk) : nullptr;
    return own != nullptr ? own->getChunkId() : -1;
}

ResultCode DistributorPool::dropFilled(int& dropped)
{
    return isPrepared() ? current_.chunks->cleanUpBuffer(AudioChunkImpl::CHUNK_FILLED, dropped) : RC_ERROR;
}

ResultCode DistributorPool::writeOff(int& onTour)
{
    onTour = current_.onTour;
    // With nothing out there is nothing to set aside, and with no free place prepare() would fail,
    // so both cases reset the current queue. Otherwise, with 3 chunks out, onTour is 3 and
    // prepare() starts a new queue of count_ chunks.
    if (onTour == 0 || placeAside_() == nullptr)
        return resetInPlace_(onTour);

    // First, so that the waiting chunks are gone also when there is no memory for a new queue.
    int dropped = 0;
    dropFilled(dropped);
    return prepare(count_, format_);
}

ResultCode DistributorPool::reclaim(int& onTour)
{
    // Frees the queues set aside without waiting for their chunks, as nobody is left to return
    // them. The count covers the current queue only.
    setAside_ = {};
    return resetInPlace_(onTour);
}

DistributorPool::sQueue* DistributorPool::placeAside_()
{
    for (sQueue& queue : setAside_) {
        if (!queue.chunks)
            return &queue;
    }
    return nullptr;
}

ResultCode DistributorPool::resetInPlace_(int& onTour)
{
    current_.onTour = 0;
    // An unprepared pool fails here and leaves the caller's onTour as it was.
    return isPrepared() ? current_.chunks->resetBuffer(onTour) : RC_ERROR;
}

} // namespace velora::audio
