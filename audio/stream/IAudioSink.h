#pragma once

#include "audio/stream/AudioFormat.h"

namespace velora::audio {

class IAudioSource;

/// The consuming end of a connection, as the manager and the source end see it.
class IAudioSink
{
public:
    virtual ~IAudioSink() = default;

    virtual ResultCode getDesiredAudioFormat(AudioFormat& format) const = 0;
    virtual bool isAudioFormatSupported(AudioFormat& format) const = 0;
    virtual char const* getSinkName() const = 0;

    /// Tells the source, then the module. A refusal by either undoes everything.
    virtual ResultCode connectAudioSource(IAudioSource const* source) = 0;

    /// Tells the module, then the source, and ends the connection whatever they answer. On return no other thread is
    /// in a call across it, so the caller must hold no lock that such a call needs.
    virtual ResultCode disconnectAudioSource() = 0;

    /// The announcements of the source. Chunks that were announced can still be fetched after `sourceClosed`.
    virtual ResultCode chunksAvailable() = 0;
    virtual ResultCode framesDropped() = 0;
    virtual ResultCode sourceClosed() = 0;
    virtual ResultCode abortProcessing() = 0;
};

/// A module as its sink ends see it; each call carries the index of the end. The first four come on the manager's
/// thread and the others on the producer's. The end holds no lock, so the module may pull from inside any of them.
class IAudioSinkCallback
{
public:
    virtual ResultCode requestDesiredAudioFormat(int sinkIndex, AudioFormat& format) = 0;
    virtual bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) = 0;

    /// A failure refuses the connection.
    virtual ResultCode announceSourceConnected(int sinkIndex) = 0;

    /// The end is still connected but lends nothing more, so what the module holds now is all that it must return, and
    /// this is the last moment to do so.
    virtual ResultCode announceSourceDisconnected(int sinkIndex) = 0;

    virtual ResultCode announceChunksAvailable(int sinkIndex) = 0;
    virtual ResultCode announceFramesDropped(int sinkIndex) = 0;
    virtual ResultCode announceSourceClosed(int sinkIndex) = 0;

    /// Drop the audio under way and return its chunks. An abort travels from the producer to the consumer.
    virtual ResultCode requestAbortProcessing(int sinkIndex) = 0;

protected:
    ~IAudioSinkCallback() = default;
};

} // namespace velora::audio
