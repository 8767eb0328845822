#pragma once

#include "audio/stream/IAudioChunk.h"

namespace velora::audio {

class IAudioSink;

/// The producing end of a connection, as the sink end and the manager see it. Audio is pulled: after an announcement
/// the sink counts the chunks, fetches them, returns each one and reports when its audio was consumed.
class IAudioSource
{
public:
    enum eConsumptionType : int
    {
        CT_CONSUMED, ///< processed or played
        CT_ABORTED   ///< came back unused, after an abort or a disconnection
    };

    virtual ~IAudioSource() = default;

    /// These two also work without a connection.
    virtual ResultCode getGeneratedAudioFormat(AudioFormat& format) const = 0;
    virtual char const* getSourceName() const = 0;

    /// A source has one sink at most. After `audioSinkDisconnected` it calls that sink no more.
    virtual ResultCode audioSinkConnected(IAudioSink const* sink) = 0;
    virtual ResultCode audioSinkDisconnected() = 0;

    virtual bool isActive() const = 0;
    virtual ResultCode startGeneratingData() const = 0;
    virtual ResultCode stopGeneratingData() const = 0;

    /// -1 on failure.
    virtual int getChunksAvailableForSink() const = 0;

    /// Lends the oldest chunk. It must come back exactly once.
    virtual ResultCode getAudioChunkForSink(IAudioChunk const*& chunk) = 0;
    virtual ResultCode returnAudioChunkFromSink(IAudioChunk const* chunk) = 0;

    /// One chunk's audio has left the graph, at `timeStamp` (milliseconds, or `kNoTimeStamp`).
    virtual ResultCode confirmSuccessorsAudioChunkConsumption(long long timeStamp, eConsumptionType type) = 0;
};

/// A module as its source ends see it; each call carries the index of the end. The calls come on the consumer's
/// threads, and the two about the connection on the manager's. Only `requestAudioChunk` is made with locks held.
class IAudioSourceCallback
{
public:
    virtual ~IAudioSourceCallback() = default;
    virtual ResultCode requestGeneratedAudioFormat(int sourceIndex, AudioFormat& format) = 0;

    /// A failure refuses the connection.
    virtual ResultCode announceSinkConnected(int sourceIndex) = 0;

    /// The end is unconnected already: chunks that are still out will not come back.
    virtual ResultCode announceSinkDisconnected(int sourceIndex) = 0;

    virtual bool requestIsActive(int sourceIndex) = 0;
    virtual ResultCode requestStartGeneratingData(int sourceIndex) = 0;
    virtual ResultCode requestStopGeneratingData(int sourceIndex) = 0;
    virtual int requestChunksAvailable(int sourceIndex) = 0;
    virtual ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) = 0;
    virtual ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) = 0;
    virtual ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                               IAudioSource::eConsumptionType type) = 0;
};

} // namespace velora::audio
