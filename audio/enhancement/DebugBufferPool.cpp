/*
 * Moves the buffers of one fixed array between a free and a filled queue; the queues hold pointers
 * into that array, and a buffer's index there also finds its client.
 */
#include "audio/enhancement/DebugBufferPool.h"

#include <algorithm>

namespace velora::audio {

ResultCode DebugBufferPool::grow(int buffers)
{
    // With room for every buffer in both queues, no push can fail.
    if (free_.reserve(kMaxBuffers) != RC_OK || filled_.reserve(kMaxBuffers) != RC_OK)
        return RC_ERROR;

    // `count_` moves on only after a buffer has proved valid, so a later call tries a failed slot
    // again; from 63, growing by 2 adds one.
    for (int const target = std::min(count_ + buffers, kMaxBuffers); count_ < target; ++count_) {
        DebugBuffer& buffer = buffers_[count_];
        buffer = DebugBuffer(bufferSize_);
        if (!buffer.isValid())
            return RC_ERROR;
        putFree(&buffer);
    }
    return RC_OK;
}

DebugBuffer* DebugBufferPool::takeFree(Vantrel_PAL_Socket client)
{
    DebugBuffer* const buffer = free_.pop();
    if (buffer != nullptr) {
        buffer->resizeForOverwrite(bufferSize_);
        clients_[slotOf_(*buffer)] = client;
    }
    return buffer;
}

bool DebugBufferPool::dropFilledOfOthers(Vantrel_PAL_Socket client)
{
    bool dropped = false;
    while (hasFilled() && clientOf(*filled_.front()) != client) {
        putFree(takeFilled());
        dropped = true;
    }
    return dropped;
}

void DebugBufferPool::putFree(DebugBuffer* buffer)
{
    static_cast<void>(free_.push(buffer));
}

void DebugBufferPool::putFilled(DebugBuffer* buffer)
{
    static_cast<void>(filled_.push(buffer));
}

void DebugBufferPool::cut(DebugBuffer& buffer, int count)
{
    // Of 10 bytes, a count of 4 erases 6 from index 4, and -1 erases all.
    int const kept = std::clamp(count, 0, buffer.count());
    buffer.erase(kept, buffer.count() - kept);
}

} // namespace velora::audio
