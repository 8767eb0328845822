#include "audio/stream/ChunkBufferQueue.h"

#include "common/MakeUnique.h"

namespace velora::audio {

using common::ScopedLock;

ChunkBufferQueue::ChunkBufferQueue(int count, AudioFormat format, ResultCode& rc) : format_(std::move(format))
{
    reportFailure(rc, enlargeBy(count));
}

ChunkBufferQueue::~ChunkBufferQueue()
{
    ScopedLock const lock(mutex_);
    for (sSlot const& slot : slots_)
        delete slot.chunk;
}

ResultCode ChunkBufferQueue::enlargeBy(int n)
{
    ScopedLock const lock(mutex_);
    if (n <= 0)
        return RC_OK;
    if (n > INT_MAX - slots_.count())
        return RC_ERROR;

    // Every queue gets room for every chunk, so that moving a chunk can neither allocate nor fail.
    int const total = slots_.count() + n;
    bool ok = true;
    slots_.reserve(total, &ok);
    slots_.setValid();
    if (!ok || filled_.reserve(total) != RC_OK || empty_.reserve(total) != RC_OK || inFill_.reserve(total) != RC_OK)
        return RC_ERROR;

    while (slots_.count() < total) {
        auto chunk = common::makeUnique<AudioChunkImpl>();
        if (!chunk || chunk->initChunk(slots_.count(), format_) != RC_OK)
            return RC_ERROR;
        slots_.append({chunk.get(), nullptr});
        move_(chunk.release(), &empty_);
    }
    return RC_OK;
}

ResultCode ChunkBufferQueue::getEmptyChunk(AudioChunkImpl*& chunk)
{
    ScopedLock const lock(mutex_);
    if (empty_.isEmpty())
        return RC_ERROR;
    chunk = empty_.front();
    move_(chunk, &inFill_);
    return RC_OK;
}

ResultCode ChunkBufferQueue::returnFilledChunk(AudioChunkImpl const* chunk)
{
    ScopedLock const lock(mutex_);
    if (!isIn_(chunk, inFill_) || chunk->getChunkState() != AudioChunkImpl::CHUNK_FILLED)
        return RC_ERROR;
    move_(chunk, &filled_);
    return RC_OK;
}

ResultCode ChunkBufferQueue::getFilledChunk(AudioChunkImpl*& chunk)
{
    ScopedLock const lock(mutex_);
    if (filled_.isEmpty())
        return RC_ERROR;
    chunk = filled_.front();
    move_(chunk, nullptr);
    return toResult(chunk->getChunkState() == AudioChunkImpl::CHUNK_FILLED);
}

ResultCode ChunkBufferQueue::returnChunk(AudioChunkImpl* chunk)
{
    ScopedLock const lock(mutex_);
    if (indexOf_(chunk) < 0 || isIn_(chunk, empty_))
        return RC_ERROR;
    recycle_(chunk);
    return RC_OK;
}

ResultCode ChunkBufferQueue::resetBuffer(int& onTour)
{
    ScopedLock const lock(mutex_);
    if (!inFill_.isEmpty())
        return RC_ERROR;

    empty_.clear();
    filled_.clear();
    onTour = 0;
    sSlot* const slots = slots_.writableData();
    for (int id = 0; slots != nullptr && id < slots_.count(); ++id) {
        sSlot& slot = slots[id];
        slot.queue = nullptr;
        onTour += slot.chunk->getChunkState() == AudioChunkImpl::CHUNK_ON_TOUR ? 1 : 0;
        recycle_(slot.chunk);
    }
    return RC_OK;
}

ResultCode ChunkBufferQueue::cleanUpBuffer(AudioChunkImpl::eChunkState state, int& count)
{
    ScopedLock const lock(mutex_);
    count = 0;
    if (!inFill_.isEmpty())
        return RC_ERROR;
    for (sSlot const& slot : slots_) {
        if (state != AudioChunkImpl::CHUNK_EMPTY && slot.chunk->getChunkState() == state) {
            recycle_(slot.chunk);
            ++count;
        }
    }
    return RC_OK;
}

int ChunkBufferQueue::hasEmptyChunks() const
{
    ScopedLock const lock(mutex_);
    return empty_.size();
}

int ChunkBufferQueue::hasFilledChunks() const
{
    ScopedLock const lock(mutex_);
    return filled_.size();
}

AudioChunkImpl* ChunkBufferQueue::findChunk(IAudioChunk const* chunk) const
{
    ScopedLock const lock(mutex_);
    int const id = indexOf_(chunk);
    return id >= 0 ? slots_[id].chunk : nullptr;
}

int ChunkBufferQueue::indexOf_(IAudioChunk const* chunk) const
{
    int const count = slots_.count();
    for (int tried = 0, id = lastFound_; tried < count; ++tried, id = id + 1 < count ? id + 1 : 0) {
        if (slots_[id].chunk == chunk)
            return lastFound_ = id;
    }
    return -1;
}

bool ChunkBufferQueue::isIn_(IAudioChunk const* chunk, ChunkQueue const& queue) const
{
    if (chunk != nullptr && chunk == queue.front())
        return true;
    int const id = indexOf_(chunk);
    return id >= 0 && slots_[id].queue == &queue;
}

void ChunkBufferQueue::move_(AudioChunkImpl const* chunk, ChunkQueue* to)
{
    sSlot* const slot = slots_.writableAt(chunk->getChunkId());
    if (slot == nullptr)
        return;
    if (slot->queue != nullptr)
        slot->queue->remove(slot->chunk);
    slot->queue = to != nullptr && to->push(slot->chunk) == RC_OK ? to : nullptr;
}

void ChunkBufferQueue::recycle_(AudioChunkImpl* chunk)
{
    // Clearing fails only when it cannot reserve room. The chunk is empty then too, and the next fill tries again.
    chunk->clearChunk();
    chunk->setChunkState(AudioChunkImpl::CHUNK_EMPTY);
    move_(chunk, &empty_);
}

} // namespace velora::audio
