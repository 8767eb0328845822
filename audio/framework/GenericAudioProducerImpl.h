#pragma once

#include "audio/framework/Providers.h"
#include "audio/stream/AudioSourceImpl.h"

namespace velora::audio {

/// The base of every module with outputs. It owns one source end for each, registers them with the manager, and gives
/// default answers to their callbacks.
///
/// A derived module calls `initAudioProducer` last in its constructor, because scenarios can reach it from then on,
/// and `leaveScenarios` first in its destructor.
class GenericAudioProducerImpl : public IAudioSourceProvider, public IAudioSourceCallback
{
public:
    GenericAudioProducerImpl() = default;
    GenericAudioProducerImpl(char const* name, Array<String> const& sourceNames, Array<AudioFormat> const& formats,
                             ResultCode& result);
    ~GenericAudioProducerImpl() override;

    /// Once, with no lock held. After a failure the module can only be destroyed.
    ResultCode initAudioProducer(char const* name, Array<String> const& sourceNames, Array<AudioFormat> const& formats);

    /// Ends the scenarios that use the module while it is still whole, and unregisters it; no callback runs or comes
    /// afterwards. With no lock held, and not from inside a callback. A second call does nothing.
    void leaveScenarios();

    ResultCode checkInstanceAndSourceIndex(int sourceIndex) const
    {
        return sourceIndex >= 0 && sourceIndex < numSources_ ? RC_OK : refuseSourceIndex_(sourceIndex);
    }

    ResultCode getAudioSource(int sourceIndex, IAudioSource const*& source) const override;
    ResultCode getAudioSourceByName(char const* name, IAudioSource const*& source) const override;
    int getNumSources() const override { return instanceValid_ ? numSources_ : -1; }
    bool isSinkProviderKnown(IAudioSinkProvider const* /*provider*/) const override { return false; }

    ResultCode requestGeneratedAudioFormat(int sourceIndex, AudioFormat& format) override;
    ResultCode announceSinkConnected(int sourceIndex) override { return checkInstanceAndSourceIndex(sourceIndex); }
    ResultCode announceSinkDisconnected(int sourceIndex) override { return checkInstanceAndSourceIndex(sourceIndex); }

    /// A producer that overrides none of these hands out no audio.
    bool requestIsActive(int /*sourceIndex*/) override { return false; }
    ResultCode requestStartGeneratingData(int /*sourceIndex*/) override { return RC_ERROR; }
    ResultCode requestStopGeneratingData(int /*sourceIndex*/) override { return RC_ERROR; }
    int requestChunksAvailable(int /*sourceIndex*/) override { return -1; }
    ResultCode requestAudioChunk(int /*sourceIndex*/, IAudioChunk const*& /*chunk*/) override { return RC_ERROR; }
    ResultCode announceReturnedAudioChunk(int /*sourceIndex*/, IAudioChunk const* /*chunk*/) override
    {
        return RC_ERROR;
    }

    /// The report ends here.
    ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long /*timeStamp*/,
                                                       IAudioSource::eConsumptionType /*type*/) override
    {
        return checkInstanceAndSourceIndex(sourceIndex);
    }

protected:
    /// All three want a checked index.
    AudioSourceImpl& source_(int sourceIndex) const { return *sourceCtrlArray_[sourceIndex]; }
    AudioFormat sourceFormat_(int sourceIndex) const;
    void setSourceFormat_(int sourceIndex, AudioFormat const& format);

    /// Written by the initialisation and only read afterwards. A module may name the log before that.
    common::logging::LogModule logModule_;
    bool instanceValid_ = false;
    String instanceName_;
    int numSources_ = 0;
    Array<AudioSourceImpl*> sourceCtrlArray_;

    Array<AudioFormat> audioFormatSources_ ZQ_GUARDED_BY(producerMutex_);

    /// A module that has no inputs guards its own state with it too.
    mutable common::Mutex producerMutex_;

private:
    /// The processor interleaves the two steps of its halves.
    friend class GenericAudioProcessorImpl;
    ResultCode createSources_(char const* name, Array<String> const& sourceNames, Array<AudioFormat> const& formats);
    ResultCode registerSources_();

    ResultCode refuseSourceIndex_(int sourceIndex) const;

    bool registered_ = false;
};

} // namespace velora::audio
