#pragma once

#include "audio/stream/ConnectionEnd.h"
#include "audio/stream/IAudioSink.h"
#include "audio/stream/IAudioSource.h"
#include "audio/stream/PartnerLink.h"

namespace velora::audio {

/// One output of a module. It passes the sink's requests to the module, and the module's announcements to the sink.
/// Any thread may call any operation. The owner has it disconnected before destroying it.
///
/// Locks are taken from the consumer towards the producer: the sink end's, this end's, then the producing module's.
class AudioSourceImpl final : public IAudioSource, private ConnectionEnd
{
public:
    AudioSourceImpl(String const& moduleName, String const& sourceName, int sourceIndex, IAudioSourceCallback* callback,
                    ResultCode& result);
    ~AudioSourceImpl() override;

    ResultCode getGeneratedAudioFormat(AudioFormat& format) const override;
    char const* getSourceName() const override { return name_.printable(); }
    ResultCode audioSinkConnected(IAudioSink const* sink) override;
    ResultCode audioSinkDisconnected() override;
    bool isActive() const override;
    ResultCode startGeneratingData() const override;
    ResultCode stopGeneratingData() const override;
    int getChunksAvailableForSink() const override;
    ResultCode getAudioChunkForSink(IAudioChunk const*& chunk) override;
    ResultCode returnAudioChunkFromSink(IAudioChunk const* chunk) override;
    ResultCode confirmSuccessorsAudioChunkConsumption(long long timeStamp, eConsumptionType type) override;

    /// The module's announcements. Without a connection each logs an error and fails, unless a sink has left since
    /// the last connection: then nobody is told, and that is no fault. The consumer may pull from inside them, so the
    /// module must not hold its own mutex.
    ResultCode announceChunksAvailable() const;
    ResultCode announceFramesDropped() const;
    ResultCode announceSourceClosed() const;
    ResultCode requestAbortProcessing() const;

    /// Takes no lock.
    bool requestIsConnected() const { return connectedSink_.isSet(); }

    /// Returns once no other thread is in this end, or through it in a module.
    void waitForCalls() const { connectedSink_.waitForUsers(); }

private:
    using Sink = PartnerLink<IAudioSink>::Use;

    static sRole const kRole;

    /// False when there was none.
    bool forgetSink_();
    ResultCode lateOrNotConnected_(char const* operation) const;

    IAudioSourceCallback* const callback_;
    PartnerLink<IAudioSink> connectedSink_;
};

} // namespace velora::audio
