#pragma once

#include "audio/framework/Providers.h"
#include "audio/stream/AudioSinkImpl.h"

namespace velora::audio {

/// The base of every module with inputs. It owns one sink end for each, registers them with the manager, and gives
/// default answers to their callbacks.
///
/// A derived module calls `initAudioConsumer` last in its constructor, because scenarios can reach it from then on,
/// and `leaveScenarios` first in its destructor.
class GenericAudioConsumerImpl : public IAudioSinkProvider, public IAudioSinkCallback
{
public:
    GenericAudioConsumerImpl() = default;
    GenericAudioConsumerImpl(char const* name, Array<String> const& sinkNames, Array<AudioFormat> const& formats,
                             ResultCode& result);
    ~GenericAudioConsumerImpl() override;

    /// Once, with no lock held. After a failure the module can only be destroyed.
    ResultCode initAudioConsumer(char const* name, Array<String> const& sinkNames, Array<AudioFormat> const& formats);

    /// Ends the scenarios that use the module while it is still whole, and unregisters it; no callback runs or comes
    /// afterwards. With no lock held, and not from inside a callback. A second call does nothing.
    void leaveScenarios();

    ResultCode checkInstanceAndSinkIndex(int sinkIndex) const
    {
        return sinkIndex >= 0 && sinkIndex < numSinks_ ? RC_OK : refuseSinkIndex_(sinkIndex);
    }

    ResultCode getAudioSink(int sinkIndex, IAudioSink const*& sink) const override;
    ResultCode getAudioSinkByName(char const* name, IAudioSink const*& sink) const override;
    int getNumSinks() const override { return instanceValid_ ? numSinks_ : -1; }
    bool isSourceProviderKnown(IAudioSourceProvider const* /*provider*/) const override { return false; }

    ResultCode requestDesiredAudioFormat(int sinkIndex, AudioFormat& format) override;

    /// Accepts the desired format, also in shorter chunks.
    bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) override;

    ResultCode announceSourceConnected(int sinkIndex) override { return checkInstanceAndSinkIndex(sinkIndex); }
    ResultCode announceSourceDisconnected(int sinkIndex) override { return checkInstanceAndSinkIndex(sinkIndex); }
    ResultCode announceChunksAvailable(int /*sinkIndex*/) override { return RC_ERROR; }
    ResultCode announceFramesDropped(int sinkIndex) override { return checkInstanceAndSinkIndex(sinkIndex); }
    ResultCode announceSourceClosed(int sinkIndex) override { return checkInstanceAndSinkIndex(sinkIndex); }
    ResultCode requestAbortProcessing(int /*sinkIndex*/) override { return RC_ERROR; }

protected:
    /// All three want a checked index.
    AudioSinkImpl& sink_(int sinkIndex) const { return *sinkCtrlArray_[sinkIndex]; }
    AudioFormat sinkFormat_(int sinkIndex) const;
    void setSinkFormat_(int sinkIndex, AudioFormat const& format);

    /// Written by the initialisation and only read afterwards. A module may name the log before that.
    common::logging::LogModule logModule_;
    bool instanceValid_ = false;
    String instanceName_;
    int numSinks_ = 0;
    Array<AudioSinkImpl*> sinkCtrlArray_;

    Array<AudioFormat> audioFormatSinks_ ZQ_GUARDED_BY(consumerMutex_);

    /// A module that has no outputs guards its own state with it too.
    mutable common::Mutex consumerMutex_;

private:
    /// The processor interleaves the two steps of its halves.
    friend class GenericAudioProcessorImpl;
    ResultCode createSinks_(char const* name, Array<String> const& sinkNames, Array<AudioFormat> const& formats);
    ResultCode registerSinks_();

    ResultCode refuseSinkIndex_(int sinkIndex) const;

    bool registered_ = false;
};

} // namespace velora::audio
