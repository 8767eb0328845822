// Sample-rate conversion of 16-bit PCM by sinc interpolation in fixed-point arithmetic.
//
// Insert input, ask how much output it allows, and pull that output. The samples depend neither on how the stream is
// cut into calls nor on the processor. Nothing is allocated after creation. An instance serves one thread at a time;
// different instances share nothing that changes.
#pragma once

#include <cstdint>

enum eSrcResult : std::int32_t
{
    SRC_OK,
    SRC_ERROR,
    SRC_INVALID_ARGUMENT,
    SRC_OUT_OF_MEMORY,
    SRC_NOT_YET_IMPLEMENTED,
    SRC_INVALID_FILTER
};

/// What the filter is made for.
enum eSrcFilterScope : std::int32_t
{
    SRC_SCOPE_NONE, ///< only for equal rates
    SRC_SCOPE_RECOGNITION,
    SRC_SCOPE_AUDIBILITY,
    SRC_SCOPE_TELEPHONY_NARROWBAND,
    SRC_SCOPE_TELEPHONY_WIDEBAND,
    SRC_SCOPE_TELEPHONY_ULTRAWIDEBAND, ///< not implemented
    SRC_SCOPE_PROJECT_SPECIFIC,        ///< a SINC record of `externalFilter`
    SRC_SCOPE_TELEPHONY_SUPERWIDEBAND,
    SRC_SCOPE_TELEPHONY_AUDIBILITY
};

enum eSrcLogLevel : std::int32_t
{
    SRC_LOG_INFO,
    SRC_LOG_WARN,
    SRC_LOG_ERROR
};

/// Called from inside the call that has something to report. It must not call the instance.
using SrcLogConsumer = void (*)(void const* userData, eSrcLogLevel level, char const* text);

constexpr std::int32_t kSrcMaxChannels = 32;
constexpr std::int32_t kSrcMaxRate = 0xFFFFF;
constexpr std::int32_t kSrcMaxTaps = 160;

/// The most output frames that one `srcProcess` delivers, unless the rates are equal.
constexpr std::int32_t kSrcMaxFramesPerCall = 16384;

struct SrcConfig
{
    eSrcFilterScope filterScope;
    std::int32_t inputRate; ///< with equal rates the samples are only buffered
    std::int32_t outputRate;
    std::int32_t inputChannels;
    std::int32_t outputChannels;       ///< the input channels that are not excluded
    std::uint32_t excludedChannelMask; ///< bit c drops input channel c
    std::int32_t bufferSize;           ///< room for input, in frames
    std::uint32_t inputInterleaved;    ///< 0: the frames of each call come channel after channel
    std::uint32_t outputInterleaved;
    std::int32_t asynchronous;  ///< must be 0
    SrcLogConsumer logConsumer; ///< may be null
    void const* logUserData;

    // Only with SRC_SCOPE_PROJECT_SPECIFIC, and needed only during `srcCreate`. See speechsrc/Filter.h.
    void const* externalFilter;
    std::uint32_t externalFilterLength;
    char const* filterName; ///< may be null when the buffer holds one record
};

struct SrcHandle;

extern "C" {

/// `*handle` must be null, and stays null after a failure.
eSrcResult srcCreate(SrcHandle** handle, SrcConfig const* config);
eSrcResult srcDestroy(SrcHandle** handle);

eSrcResult srcHasCapacity(SrcHandle const* handle, std::int32_t* freeFrames);

/// SRC_ERROR when not all frames fit; those that did stay stored.
eSrcResult srcInsertData(SrcHandle* handle, std::int16_t const* samples, std::int32_t frames);

/// The output frames that the stored input allows, which may be more than one call delivers; SRC_ERROR when none.
eSrcResult srcCanProcess(SrcHandle const* handle, std::int32_t* frames);

/// Delivers all `frames` or fails and changes nothing. `consumedFrames` tells how much input is no longer stored.
/// Half a filter length of input at each end of a stream only serves as context.
eSrcResult srcProcess(SrcHandle* handle, std::int16_t* output, std::int32_t frames, std::int32_t* consumedFrames);

/// Drops the stored input and starts a new stream.
eSrcResult srcReset(SrcHandle* handle);

/// Reserved; these three do nothing.
eSrcResult srcSetDeviation(SrcHandle* handle, std::int32_t deviation);
eSrcResult srcGetInfo(SrcHandle const* handle);
eSrcResult srcGetFilterInfo(SrcHandle const* handle);

/// Never null.
char const* srcErrToStr(eSrcResult result);
char const* srcFilterScopeToStr(eSrcFilterScope scope);
}
