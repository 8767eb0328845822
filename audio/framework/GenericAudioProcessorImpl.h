#pragma once

#include "audio/framework/CallbackEntry.h"
#include "audio/framework/GenericAudioConsumerImpl.h"
#include "audio/framework/GenericAudioProducerImpl.h"

namespace velora::audio {

/// The base of every module with inputs and outputs: a consumer and a producer under one name. What a module does not
/// override passes straight through, between sink i and source i, without a lock of the processor.
///
/// A derived module calls `initAudioProcessor` last in its constructor and `leaveScenarios` first in its destructor.
class GenericAudioProcessorImpl : public GenericAudioConsumerImpl, public GenericAudioProducerImpl
{
public:
    GenericAudioProcessorImpl() = default;
    GenericAudioProcessorImpl(char const* name, Array<String> const& sourceNames, Array<String> const& sinkNames,
                              Array<AudioFormat> const& sourceFormats, Array<AudioFormat> const& sinkFormats,
                              ResultCode& result);
    ~GenericAudioProcessorImpl() override;

    /// Once, with no lock held. The outputs come first. After a failure the module can only be destroyed.
    ResultCode initAudioProcessor(char const* name, Array<String> const& sourceNames, Array<String> const& sinkNames,
                                  Array<AudioFormat> const& sourceFormats, Array<AudioFormat> const& sinkFormats);

    /// Ends the scenarios that use the module while it is still whole, unregisters it and closes its shutdown guard.
    /// With no lock held, and not from inside a callback. A second call does nothing.
    void leaveScenarios();

    bool isSourceProviderKnown(IAudioSourceProvider const* provider) const override { return provider == this; }

    /// Fails while an output is still connected. The input is disconnected all the same, and its chunks are recalled.
    ResultCode announceSourceDisconnected(int sinkIndex) override;
    ResultCode announceChunksAvailable(int sinkIndex) override;
    ResultCode announceFramesDropped(int sinkIndex) override;
    ResultCode announceSourceClosed(int sinkIndex) override;
    ResultCode requestAbortProcessing(int sinkIndex) override;

    bool isSinkProviderKnown(IAudioSinkProvider const* provider) const override { return provider == this; }
    bool requestIsActive(int sourceIndex) override;
    ResultCode requestStartGeneratingData(int sourceIndex) override;
    ResultCode requestStopGeneratingData(int sourceIndex) override;
    int requestChunksAvailable(int sourceIndex) override;
    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override;
    ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) override;
    ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                       IAudioSource::eConsumptionType type) override;

protected:
    CallbackEntry enterSink_(char const* operation, int sinkIndex, sEntryRules const& rules = {},
                             int line = __builtin_LINE())
    {
        return {shutdownSync_,
                logModule_,
                operation,
                rules,
                checkInstanceAndSinkIndex(sinkIndex),
                "checkInstanceAndSinkIndex",
                line};
    }

    CallbackEntry enterSource_(char const* operation, int sourceIndex, sEntryRules const& rules = {},
                               int line = __builtin_LINE())
    {
        return {shutdownSync_,
                logModule_,
                operation,
                rules,
                checkInstanceAndSourceIndex(sourceIndex),
                "checkInstanceAndSourceIndex",
                line};
    }

    /// Sets the format of sink i and of source i, for a path that leaves the format as it is.
    void setPathFormat_(int index, AudioFormat const& format);

    /// For a path that lends its producer's chunks on, when it loses that producer while its consumer stays: aborts the
    /// path if chunks are out, because the producer is about to reuse or free them. With no lock held.
    void recallChunks_(int index);

    /// Written by the initialisation and only read afterwards. A module may name the log before that.
    common::logging::LogModule logModule_;
    bool instanceValid_ = false;
    String instanceName_;

    /// Guards the derived module's state. It may be held across a fetch from upstream, and across no other call into
    /// an end.
    mutable common::Mutex processorMutex_;
    ShutdownSync shutdownSync_;

    /// The end across from the one that was called; null, with the reason logged, when there is none.
    AudioSinkImpl* sinkAcross_(char const* operation, int sourceIndex) const;

private:
    AudioSourceImpl* sourceAcross_(char const* operation, int sinkIndex) const;
};

} // namespace velora::audio
