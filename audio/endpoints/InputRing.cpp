#include "audio/endpoints/InputRing.h"

#include "common/logging/Log.h"

#include <cstdint>
#include <tuple>

namespace velora::audio {

ResultCode InputRing::create(int chunkCount, AudioFormat const& format)
{
    if (chunkCount < 1)
        return RC_ERROR;

    // Either queue gets room for every chunk, so that no push can fail.
    chunks_.resize(chunkCount);
    if (!chunks_.isValid() || freeChunks_.reserve(chunkCount) != RC_OK || filledChunks_.reserve(chunkCount) != RC_OK) {
        LOG_ERROR(log_, "Con: unable to reserve the needed memeory for the ring buffer.");
        return RC_OUT_OF_MEMORY;
    }
    for (int id = 0; id < chunkCount; ++id) {
        AudioChunkImpl* const chunk = chunk_(id);
        if (chunk == nullptr || chunk->initChunk(id, format) != RC_OK)
            return LOG_FAILURE(log_, "Con: initialization of audio chunk with index %d failed.", id);
        putFree(*chunk);
    }
    return RC_OK;
}

void InputRing::putFilled(AudioChunkImpl& chunk)
{
    chunk.setChunkState(AudioChunkImpl::CHUNK_FILLED);
    std::ignore = filledChunks_.push(&chunk);
}

void InputRing::putFree(AudioChunkImpl& chunk)
{
    // Clearing fails only when it cannot reserve room. The chunk is empty then too, and the next read tries again.
    chunk.clearChunk();
    chunk.setChunkState(AudioChunkImpl::CHUNK_EMPTY);
    std::ignore = freeChunks_.push(&chunk);
}

ResultCode InputRing::lend(IAudioChunk const*& chunk)
{
    AudioChunkImpl* const oldest = filledChunks_.pop();
    if (oldest == nullptr)
        return LOG_FAILURE(log_, "requestAudioChunk(): ring buffer is empty.");
    oldest->setChunkState(AudioChunkImpl::CHUNK_ON_TOUR);
    chunk = oldest;
    return RC_OK;
}

ResultCode InputRing::takeBack(IAudioChunk const& chunk)
{
    int const id = idOf_(chunk);
    AudioChunkImpl* const own = chunk_(id);
    if (own == nullptr)
        return LOG_FAILURE(log_, "announceReturnedAudioChunk(): got unknown chunk pointer for chunk ID %d.", id);
    if (own->getChunkState() != AudioChunkImpl::CHUNK_ON_TOUR)
        return LOG_FAILURE(log_, "announceReturnedAudioChunk(): chunk state violation, for chunk ID %d.", id);
    putFree(*own);
    return RC_OK;
}

void InputRing::dropFilled()
{
    int const count = filledCount();
    if (count == 0)
        return;
    int lowest = chunkCount();
    int highest = 0;
    while (AudioChunkImpl* const chunk = filledChunks_.pop()) {
        lowest = std::min(lowest, chunk->getChunkId());
        highest = std::max(highest, chunk->getChunkId());
        putFree(*chunk);
    }
    LOG_WARNING(
        log_,
        "cleanUpRingBuffer(): The sink did not request %d announced chunks (from ChunkID %d to ChunkID %d). Data dumped.",
        count, lowest, highest);
}

void InputRing::forgetFilled()
{
    while (AudioChunkImpl* const chunk = filledChunks_.pop())
        putFree(*chunk);
}

void InputRing::reclaimLent()
{
    for (int id = 0; id < chunkCount(); ++id) {
        AudioChunkImpl* const chunk = chunk_(id);
        if (chunk != nullptr && chunk->getChunkState() == AudioChunkImpl::CHUNK_ON_TOUR) {
            LOG_ERROR(log_, "cleanUpRingBuffer(): The sink did not return chunk %d dumped it.", id);
            putFree(*chunk);
        }
    }
}

int InputRing::idOf_(IAudioChunk const& chunk) const
{
    auto const address = [](IAudioChunk const& any) { return reinterpret_cast<std::uintptr_t>(&any); };
    std::uintptr_t const index = (address(chunk) - address(chunks_[0])) / sizeof(AudioChunkImpl);
    return index < static_cast<std::uintptr_t>(chunkCount()) ? static_cast<int>(index) : -1;
}

} // namespace velora::audio
