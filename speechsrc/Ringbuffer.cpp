/*
 * Keeps 16-bit frames in one block, a row of `size` slots per kept channel, with a read and a
 * write index shared by the rows. Inserting, reading and dropping first clamp the frame count to
 * the room or the data at hand; copies then let `forEachRun` split the slots where the ring wraps.
 * An index moves after the copying is done. Extraction is a copy followed by a drop, and a drop
 * just moves the read index.
 */
#include "speechsrc/Ringbuffer.h"

#include "speechsrc/Samples.h"

#include <cstdlib>
#include <iterator>
#include <limits>

using velora::speechsrc::copySamples;

namespace {

constexpr std::int32_t kEndOfChannels = -1;

int rowCount(Ringbuffer const& ring)
{
    return static_cast<int>(std::find(std::begin(ring.channels), std::end(ring.channels), kEndOfChannels) -
                            std::begin(ring.channels));
}

// `index` is below `size` and `frames` at most `size`, so one wrap is enough. With size 5, index 3
// and 4 frames, 2 slots remain until the end and the new index is 2.
int advanced(Ringbuffer const& ring, int index, int frames)
{
    int const untilEnd = ring.size - index;
    return frames < untilEnd ? index + frames : frames - untilEnd;
}

/// Calls `visit(row, slots, done, count)` for each unbroken run of the `frames` slots from `index` on; `done` frames
/// of the row come before the run.
template <class Visit>
void forEachRun(Ringbuffer const& ring, int index, int frames, Visit visit)
{
    // In that same example each row is visited for slots 3 and 4 with `done` 0, then for slots 0
    // and 1 with `done` 2.
    int const beforeWrap = std::min(frames, ring.size - index);
    for (std::ptrdiff_t row = 0; ring.channels[row] != kEndOfChannels; ++row) {
        std::int16_t* const slots = ring.data + row * ring.size;
        if (beforeWrap > 0)
            visit(row, slots + index, 0, beforeWrap);
        if (frames > beforeWrap)
            visit(row, slots, beforeWrap, frames - beforeWrap);
    }
}

} // namespace

std::int32_t createRingbuffer(Ringbuffer** ring, std::int32_t capacity, std::uint32_t excludedChannelMask,
                              std::int32_t channelCount, std::int32_t planarInput)
{
    // `capacity + 1` must fit in 32 bits, so the largest capacity is refused. The channel limit
    // keeps the mask shift below 32 and leaves a place for the end mark.
    if (ring == nullptr || *ring != nullptr || capacity < 1 || capacity == std::numeric_limits<std::int32_t>::max() ||
        channelCount < 0 || channelCount > kRingbufferMaxChannels)
        return kRingbufferError;

    auto* const created = static_cast<Ringbuffer*>(std::calloc(1, sizeof(Ringbuffer)));
    if (created == nullptr)
        return kRingbufferError;

    std::size_t rows = 0;
    for (int channel = 0; channel < channelCount; ++channel) {
        if ((excludedChannelMask >> channel & 1U) == 0)
            created->channels[rows++] = channel;
    }
    created->channels[rows] = kEndOfChannels;
    created->size = capacity + 1;
    created->channelCount = channelCount;
    created->planarInput = planarInput;
    // With no kept channel one row is still allocated, so a null result means that memory ran out.
    created->data =
        static_cast<std::int16_t*>(std::calloc(created->size, std::max<std::size_t>(rows, 1) * sizeof(std::int16_t)));
    if (created->data == nullptr) {
        std::free(created);
        return kRingbufferError;
    }
    *ring = created;
    return 0;
}

std::int32_t destroyRingbuffer(Ringbuffer** ring)
{
    if (ring == nullptr || *ring == nullptr)
        return kRingbufferError;
    std::free((*ring)->data);
    std::free(*ring);
    *ring = nullptr;
    return 0;
}

std::int32_t getFilledItemsRingbuffer(Ringbuffer const* ring)
{
    if (ring == nullptr)
        return kRingbufferError;
    // Once the write index has wrapped it is behind: size 5, read 3 and write 1 give -2, so 3
    // frames are stored.
    int const distance = ring->writeIndex - ring->readIndex;
    return distance < 0 ? distance + ring->size : distance;
}

std::int32_t getFreeItemsRingbuffer(Ringbuffer const* ring)
{
    return ring == nullptr ? kRingbufferError : ring->size - 1 - getFilledItemsRingbuffer(ring);
}

std::int32_t insertIntoRingbuffer(Ringbuffer* ring, std::int16_t const* samples, std::int32_t frames)
{
    if (ring == nullptr || samples == nullptr || frames < 0)
        return kRingbufferError;

    // The planar stride is the count offered, not the count stored: if 60 of 100 frames fit,
    // channel 1 still starts at sample 100.
    std::ptrdiff_t const channelStride = ring->planarInput != 0 ? frames : 1;
    std::ptrdiff_t const frameStride = ring->planarInput != 0 ? 1 : ring->channelCount;
    int const stored = std::min(frames, getFreeItemsRingbuffer(ring));
    forEachRun(*ring, ring->writeIndex, stored, [&](std::ptrdiff_t row, std::int16_t* slots, int done, int count) {
        copySamples(samples + ring->channels[row] * channelStride + done * frameStride, frameStride, slots, 1, count);
    });
    ring->writeIndex = advanced(*ring, ring->writeIndex, stored);
    return stored;
}

std::int32_t getFromRingbuffer(Ringbuffer* ring, std::int16_t* const* rows, std::int32_t frames, eRingbufferMode mode)
{
    // At least one entry of `rows` is read even when no channel is kept, so the array must not be
    // empty.
    if (ring == nullptr || rows == nullptr || frames < 0 ||
        std::count(rows, rows + std::max(rowCount(*ring), 1), nullptr) > 0)
        return kRingbufferError;

    int const copied = std::min(frames, getFilledItemsRingbuffer(ring));
    forEachRun(*ring, ring->readIndex, copied, [&](std::ptrdiff_t row, std::int16_t const* slots, int done, int count) {
        std::copy_n(slots, count, rows[row] + done);
    });
    return mode == RINGBUFFER_EXTRACT ? dropFromRingbuffer(ring, copied) : copied;
}

std::int32_t peekFromRingbuffer(Ringbuffer* ring, std::int16_t* const* rows, std::int32_t frames)
{
    return getFromRingbuffer(ring, rows, frames, RINGBUFFER_PEEK);
}

std::int32_t extractFromRingbuffer(Ringbuffer* ring, std::int16_t* const* rows, std::int32_t frames)
{
    return getFromRingbuffer(ring, rows, frames, RINGBUFFER_EXTRACT);
}

std::int32_t extractFromRingbufferInterleaved(Ringbuffer* ring, std::int16_t* samples, std::int32_t frames)
{
    if (ring == nullptr || samples == nullptr || frames < 0)
        return kRingbufferError;

    // Output frames hold just the kept channels, packed in row order: with two rows, frame 3 of
    // row 1 goes to sample 7.
    std::ptrdiff_t const frameStride = rowCount(*ring);
    int const copied = std::min(frames, getFilledItemsRingbuffer(ring));
    forEachRun(*ring, ring->readIndex, copied, [&](std::ptrdiff_t row, std::int16_t const* slots, int done, int count) {
        copySamples(slots, 1, samples + row + done * frameStride, frameStride, count);
    });
    return dropFromRingbuffer(ring, copied);
}

std::int32_t dropFromRingbuffer(Ringbuffer* ring, std::int32_t frames)
{
    if (ring == nullptr || frames < 0)
        return kRingbufferError;
    int const dropped = std::min(frames, getFilledItemsRingbuffer(ring));
    ring->readIndex = advanced(*ring, ring->readIndex, dropped);
    return dropped;
}
