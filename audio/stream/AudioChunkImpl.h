#pragma once

#include "audio/stream/IAudioChunk.h"

namespace velora::audio {

/// A chunk as its producer sees it: cleared, filled, lent and taken back, many times over. It has no lock; whoever
/// holds it, by its state, may use it.
class AudioChunkImpl final : public IAudioChunk
{
public:
    enum eChunkState : int
    {
        CHUNK_EMPTY,  ///< with the producer
        CHUNK_FILLED, ///< waiting for the consumer
        CHUNK_ON_TOUR ///< lent to the consumer
    };

    /// Sets id and format, and clears the chunk. Without valid meanings, every channel is `CHANNEL_UNSPECIFIED`.
    ResultCode initChunk(int chunkId, AudioFormat const& format,
                         Array<eChannelMeaning> channelMeaning = Array<eChannelMeaning>::sharedInvalid());

    /// Drops the samples, keeps room for a full chunk and makes it `CHUNK_EMPTY`. The time stamp, the duration and the
    /// begin-of-stream mark stay.
    ResultCode clearChunk();

    /// Shares `data` and derives the duration from it; for bytes the duration is unknown until `setDuration`.
    ResultCode setAudioData(Array<short> const& data);
    ResultCode setAudioData(Array<signed char> const& data);
    ResultCode setDuration(int milliseconds);

    /// Takes the chunk's storage out, to be filled in place and given back with `setAudioData`.
    ResultCode pullAudioData(Array<short>& data);
    ResultCode pullAudioData(Array<signed char>& data);

    /// These three cannot fail.
    ResultCode setTimestamp(long long const& milliseconds);
    ResultCode markBeginOfStream();
    ResultCode setChunkState(eChunkState state);

    eChunkState getChunkState() const { return state_; }
    int getChunkId() const { return chunkId_; }

    ResultCode getAudioData(Array<short>& data) const override;
    ResultCode getAudioData(Array<signed char>& data) const override;
    int getDuration() const override { return format_.isValid() ? duration_ : 0; }
    AudioFormat getAudioFormat() const override { return format_; }
    Array<eChannelMeaning> getChannelMeaning() const override { return channelMeaning_; }
    long long getTimestamp() const override { return timeStamp_; }
    bool isBeginOfStream() const override { return beginOfStream_; }

private:
    bool holdsSamples_() const { return format_.getSampleType() == AudioFormat::SAMPLES_PCM16; }
    bool holdsBytes_() const { return format_.getSampleType() == AudioFormat::SAMPLES_BYTES; }

    int chunkId_ = -1;
    long long timeStamp_ = kNoTimeStamp;
    bool beginOfStream_ = false;
    AudioFormat format_;
    eChunkState state_ = CHUNK_EMPTY;
    Array<eChannelMeaning> channelMeaning_;
    Array<signed char> bytes_;
    Array<short> samples_;
    int duration_ = 0;
};

} // namespace velora::audio
