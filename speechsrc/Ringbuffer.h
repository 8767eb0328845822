// A ring of 16-bit frames, one row per kept channel. It serves one thread at a time.
//
// Every function answers kRingbufferError for bad arguments and then changes nothing. Lack of room or of data is no
// error: the answer is the number of frames that were moved.
#pragma once

#include <cstdint>

constexpr std::int32_t kRingbufferError = -1;
constexpr std::int32_t kRingbufferMaxChannels = 32;

enum eRingbufferMode : std::int32_t
{
    RINGBUFFER_PEEK,
    RINGBUFFER_EXTRACT
};

struct Ringbuffer
{
    std::int32_t size; ///< slots per row; one always stays free, which tells a full ring from an empty one
    std::int32_t readIndex;
    std::int32_t writeIndex;
    std::int32_t channelCount;                         ///< of the input, kept or not
    std::int32_t channels[kRingbufferMaxChannels + 1]; ///< the input channel of each row, then -1
    std::int32_t planarInput;
    std::int16_t* data;
};

extern "C" {

/// `*ring` must be null. Bit c of `excludedChannelMask` drops input channel c. Both answer 0 on success.
std::int32_t createRingbuffer(Ringbuffer** ring, std::int32_t capacity, std::uint32_t excludedChannelMask,
                              std::int32_t channelCount, std::int32_t planarInput);
std::int32_t destroyRingbuffer(Ringbuffer** ring);

std::int32_t getFreeItemsRingbuffer(Ringbuffer const* ring);
std::int32_t getFilledItemsRingbuffer(Ringbuffer const* ring);

/// In planar input channel c starts at sample c × `frames`, however many frames fit.
std::int32_t insertIntoRingbuffer(Ringbuffer* ring, std::int16_t const* samples, std::int32_t frames);

/// `rows` holds one destination per kept channel.
std::int32_t getFromRingbuffer(Ringbuffer* ring, std::int16_t* const* rows, std::int32_t frames, eRingbufferMode mode);
std::int32_t peekFromRingbuffer(Ringbuffer* ring, std::int16_t* const* rows, std::int32_t frames);
std::int32_t extractFromRingbuffer(Ringbuffer* ring, std::int16_t* const* rows, std::int32_t frames);

std::int32_t extractFromRingbufferInterleaved(Ringbuffer* ring, std::int16_t* samples, std::int32_t frames);
std::int32_t dropFromRingbuffer(Ringbuffer* ring, std::int32_t frames);
}
