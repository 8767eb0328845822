/*
 * Moves audio through one of two arrays, 16-bit samples or bytes, chosen by the sample type of the
 * format that `initChunk` sets. Data calls for the other kind return an error and change nothing.
 * A producer may pull the storage, fill it and set it again; `clearChunk` prepares the chunk for
 * the next round.
 */
#include "audio/stream/AudioChunkImpl.h"

namespace velora::audio {
namespace {

/// Leaves the array valid even when it fails, so that one shortage of memory does not spoil the chunk for good.
template <class T>
bool clearWithRoom(Array<T>& data, int room)
{
    bool ok = true;
    data.clear();
    data.setValid();
    data.reserve(room, &ok);
    data.setValid();
    return ok;
}

// When `allowed` is false nothing is copied or moved, so a refused pull leaves the chunk's array
// intact.
template <class From, class To>
ResultCode assignIf(bool allowed, From&& from, To& to)
{
    if (allowed)
        to = std::forward<From>(from);
    return toResult(allowed);
}

} // namespace

ResultCode AudioChunkImpl::initChunk(int chunkId, AudioFormat const& format, Array<eChannelMeaning> channelMeaning)
{
    int const channels = format.getChannelCount();
    if (chunkId < 0 || !format.isValid() || (channelMeaning.isValid() && channelMeaning.count() != channels))
        return RC_ERROR;

    // Refused arguments have changed nothing so far; from here on, a shortage of memory leaves the
    // new id and format in place.
    chunkId_ = chunkId;
    format_ = format;
    duration_ = 0;
    channelMeaning_ = channelMeaning.isValid() ? std::move(channelMeaning) : Array<eChannelMeaning>(channels);
    return channelMeaning_.isValid() ? clearChunk() : RC_ERROR;
}

ResultCode AudioChunkImpl::clearChunk()
{
    int const room = format_.getSamplesPerBuffer();
    // Only the array that the format uses gets room: 480 samples per channel in 2 channels reserve
    // 960 elements. On failure the state stays as it was.
    if ((holdsSamples_() && !clearWithRoom(samples_, room)) || (holdsBytes_() && !clearWithRoom(bytes_, room)))
        return RC_ERROR;
    return setChunkState(CHUNK_EMPTY);
}

ResultCode AudioChunkImpl::setAudioData(Array<short> const& data)
{
    int const channels = format_.getChannelCount();
    int const frequency = format_.getFrequency();
    if (!holdsSamples_() || channels < 1 || frequency < 1)
        return RC_ERROR;
    samples_ = data;
    // Whole milliseconds, rounded down: 960 samples in 2 channels at 48000 Hz are 480 per channel,
    // hence 10. The product is 64-bit because 1000 times the count can exceed an int.
    duration_ = static_cast<int>(std::min<long long>(1000LL * (data.count() / channels) / frequency, INT_MAX));
    return RC_OK;
}

ResultCode AudioChunkImpl::setAudioData(Array<signed char> const& data)
{
    if (!holdsBytes_())
        return RC_ERROR;
    bytes_ = data;
    duration_ = -1;
    return RC_OK;
}

ResultCode AudioChunkImpl::setDuration(int milliseconds)
{
    // Refused for samples, whose duration follows from their count.
    return assignIf(holdsBytes_(), milliseconds, duration_);
}

ResultCode AudioChunkImpl::getAudioData(Array<short>& data) const
{
    return assignIf(holdsSamples_(), samples_, data);
}

ResultCode AudioChunkImpl::getAudioData(Array<signed char>& data) const
{
    return assignIf(holdsBytes_(), bytes_, data);
}

ResultCode AudioChunkImpl::pullAudioData(Array<short>& data)
{
    return assignIf(holdsSamples_(), std::move(samples_), data);
}

ResultCode AudioChunkImpl::pullAudioData(Array<signed char>& data)
{
    return assignIf(holdsBytes_(), std::move(bytes_), data);
}

ResultCode AudioChunkImpl::setTimestamp(long long const& milliseconds)
{
    timeStamp_ = milliseconds;
    return RC_OK;
}

ResultCode AudioChunkImpl::markBeginOfStream()
{
    beginOfStream_ = true;
    return RC_OK;
}

ResultCode AudioChunkImpl::setChunkState(eChunkState state)
{
    state_ = state;
    return RC_OK;
}

} // namespace velora::audio
