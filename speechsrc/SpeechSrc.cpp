/*
 * Checks the arguments of the C interface and passes each call on to the ring and, if the handle
 * has one, to the resampler. Input waits in the ring. Without a resampler `passThrough` copies it
 * out unchanged; otherwise the resampler reads the ring and tells how many frames it released.
 */
#include "speechsrc/SpeechSrc.h"

#include "speechsrc/Instance.h"

namespace {

velora::speechsrc::sLogTarget logOf(SrcHandle const* handle)
{
    return handle != nullptr ? handle->log : velora::speechsrc::sLogTarget{};
}

std::optional<int> passThrough(SrcHandle& instance, std::int16_t* output, int frames)
{
    // The ring would deliver a short count without an error, so the all-or-nothing rule is
    // enforced here, before any frame moves.
    if (getFilledItemsRingbuffer(instance.ring) < frames) {
        (void)SRC_FAILURE(instance.log, SRC_ERROR);
        return std::nullopt;
    }
    if (instance.config.outputInterleaved != 0)
        return extractFromRingbufferInterleaved(instance.ring, output, frames);

    std::array<std::int16_t*, kSrcMaxChannels> rows{};
    for (std::ptrdiff_t channel = 0; channel < instance.config.outputChannels; ++channel)
        rows[channel] = output + channel * frames;
    return extractFromRingbuffer(instance.ring, rows.data(), frames);
}

} // namespace

eSrcResult srcHasCapacity(SrcHandle const* handle, std::int32_t* freeFrames)
{
    if (handle == nullptr || freeFrames == nullptr)
        return SRC_FAILURE(logOf(handle), SRC_INVALID_ARGUMENT);
    *freeFrames = getFreeItemsRingbuffer(handle->ring);
    return SRC_OK;
}

eSrcResult srcInsertData(SrcHandle* handle, std::int16_t const* samples, std::int32_t frames)
{
    if (handle == nullptr || samples == nullptr || frames < 0)
        return SRC_FAILURE(logOf(handle), SRC_INVALID_ARGUMENT);
    // Frames that fit stay stored even when the answer is an error, so sending the whole block
    // again would store them twice.
    return insertIntoRingbuffer(handle->ring, samples, frames) == frames ? SRC_OK : SRC_FAILURE(handle->log, SRC_ERROR);
}

eSrcResult srcCanProcess(SrcHandle const* handle, std::int32_t* frames)
{
    // Cleared before the checks, so that a null handle still leaves 0 there.
    if (frames != nullptr)
        *frames = 0;
    if (handle == nullptr || frames == nullptr)
        return SRC_FAILURE(logOf(handle), SRC_INVALID_ARGUMENT);

    int const stored = getFilledItemsRingbuffer(handle->ring);
    *frames = handle->resampler ? handle->resampler->availableFrames(stored) : stored;
    // Having too little input is an ordinary state of a stream, and this error is not logged.
    return *frames > 0 ? SRC_OK : SRC_ERROR;
}

eSrcResult srcProcess(SrcHandle* handle, std::int16_t* output, std::int32_t frames, std::int32_t* consumedFrames)
{
    if (handle == nullptr || output == nullptr || consumedFrames == nullptr || frames < 0)
        return SRC_FAILURE(logOf(handle), SRC_INVALID_ARGUMENT);

    std::optional<int> const consumed = handle->resampler ? handle->resampler->process(*handle->ring, output, frames)
                                                          : passThrough(*handle, output, frames);
    *consumedFrames = consumed.value_or(0);
    return consumed ? SRC_OK : SRC_FAILURE(handle->log, SRC_ERROR);
}

eSrcResult srcReset(SrcHandle* handle)
{
    if (handle == nullptr)
        return SRC_INVALID_ARGUMENT;
    // The resampler's position is counted from the oldest stored frame, so it and the ring must be
    // reset together.
    if (handle->resampler)
        handle->resampler->restart();
    dropFromRingbuffer(handle->ring, getFilledItemsRingbuffer(handle->ring));
    return SRC_OK;
}

eSrcResult srcSetDeviation(SrcHandle* handle, std::int32_t deviation)
{
    if (handle == nullptr || deviation == 0)
        return SRC_FAILURE(logOf(handle), SRC_INVALID_ARGUMENT);
    return SRC_FAILURE(handle->log, SRC_NOT_YET_IMPLEMENTED);
}

eSrcResult srcGetInfo(SrcHandle const* handle)
{
    (void)SRC_FAILURE(logOf(handle), SRC_NOT_YET_IMPLEMENTED);
    return SRC_OK;
}

eSrcResult srcGetFilterInfo(SrcHandle const* /*handle*/)
{
    return SRC_OK;
}
