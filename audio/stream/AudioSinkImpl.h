#pragma once

#include "audio/stream/ConnectionEnd.h"
#include "audio/stream/IAudioSink.h"
#include "audio/stream/IAudioSource.h"
#include "audio/stream/PartnerLink.h"

namespace velora::audio {

/// One input of a module. It passes the source's announcements to the module, and the module's requests to the source.
/// Any thread may call any operation. The owner disconnects it before destroying it.
class AudioSinkImpl final : public IAudioSink, private ConnectionEnd
{
public:
    AudioSinkImpl(String const& moduleName, String const& sinkName, int sinkIndex, IAudioSinkCallback* callback,
                  ResultCode& result);
    ~AudioSinkImpl() override;

    ResultCode getDesiredAudioFormat(AudioFormat& format) const override;
    bool isAudioFormatSupported(AudioFormat& format) const override;
    char const* getSinkName() const override { return name_.printable(); }
    ResultCode connectAudioSource(IAudioSource const* source) override;
    ResultCode disconnectAudioSource() override;
    ResultCode chunksAvailable() override;
    ResultCode framesDropped() override;
    ResultCode sourceClosed() override;
    ResultCode abortProcessing() override;

    /// The module's requests. Without a connection each logs an error and fails (false, -1, a null chunk). The module
    /// may hold its own mutex across `requestAudioChunk` and `requestIsConnected`, but across no other.
    ResultCode requestGeneratedAudioFormat(AudioFormat& format) const;
    bool requestIsActive() const;
    ResultCode requestStartGeneratingData();
    ResultCode requestStopGeneratingData() const;
    int requestChunksAvailable() const;
    ResultCode requestAudioChunk(IAudioChunk const*& chunk);
    ResultCode announceReturnAudioChunk(IAudioChunk const* chunk) const;
    ResultCode announceSuccessorsAudioChunkConsumption(long long timeStamp, IAudioSource::eConsumptionType type) const;
    bool requestIsConnected() const { return connectedSource_.isSet(); }

    /// False from the moment at which the connection begins to end: a fetch that fails then is no fault.
    bool requestIsLending() const { return connectedSource_.isSet() && lending_ == eLending::Open; }

    /// For the rest of this connection no chunk is counted or lent, and asking for one is no error. True when some
    /// that were fetched are still out once the returns under way are through, so the caller must hold no lock.
    bool endFetching();

    /// Returns once no other thread is in this end, or through it in a module.
    void waitForCalls() const { connectedSource_.waitForUsers(); }

    /// Returns once no other thread holds a `ReturnUnderWay` of this end: for a module whose disconnection must know
    /// that nothing of it is still on its way to the source.
    void waitForReturns() const { returns_.waitForOthers(); }

    /// Held by a module that gives a chunk back, or reports its consumption, with its own mutex released: from before
    /// the chunk or the report leaves the module's keeping under that mutex, or from before the fetch for a chunk that
    /// is never kept, until the call is made. A module may hold it across a whole pass that fetches and gives back. A
    /// disconnection lets go of the source only once every such call is through, so the producer loses no chunk and
    /// hears of every consumption before it hears of the end.
    class ReturnUnderWay
    {
    public:
        explicit ReturnUnderWay(AudioSinkImpl const& sink) : call_(sink.returns_) {}

    private:
        CallCounter::Call const call_;
    };

private:
    using Source = PartnerLink<IAudioSource>::Use;

    static sRole const kRole;

    /// Tells the module of a connection that the source has confirmed, or not.
    ResultCode confirmConnection_(ResultCode confirmed);
    IAudioSource* forgetSource_();
    ResultCode lateOrNotConnected_(char const* operation) const;

    /// The first chunk of each stream is logged: the one after `remaining` more chunks.
    void expectNewStream_(int remaining = 0);
    void noteFetch_() ZQ_REQUIRES(mutex_);

    IAudioSinkCallback* const callback_;
    PartnerLink<IAudioSource> connectedSource_;
    mutable CallCounter returns_;
    /// A disconnection refuses every fetch from its start, so that what the module holds when it hears of it is all
    /// that it must return; `endFetching` also stops the count.
    enum class eLending
    {
        Open,
        Refused,
        Ended
    };
    std::atomic<eLending> lending_{eLending::Open};

    /// What the module has been told of the connection. A change of the connection comes only from the manager, one at
    /// a time, but a callback on the way may come back with another, on the same thread.
    enum class eHeard
    {
        Nothing, ///< while the source confirms
        Connection,
        End
    };
    eHeard heard_ = eHeard::Nothing;

    /// While the source confirms a connection, the connecting call's flag that this end has been destroyed.
    bool* confirming_ = nullptr;

    /// Over all connections, because a chunk may come back late.
    unsigned int fetched_ ZQ_GUARDED_BY(mutex_) = 0;
    mutable std::atomic<unsigned int> returned_{0};

    bool firstChunkPending_ ZQ_GUARDED_BY(mutex_) = true;
    int closedStreamChunks_ ZQ_GUARDED_BY(mutex_) = 0;
};

} // namespace velora::audio
