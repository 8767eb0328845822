#pragma once

#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/processing/PlayoutTracker.h"
#include "audio/processing/ReferenceAligner.h"
#include "audio/processing/ReferenceChunks.h"
#include "audio/stream/AudioTools.h"

namespace velora::audio {

/// Adds to the microphone (path 0) a second channel with the prompt that was audible at the time. The prompt (path 1)
/// passes unchanged, and its player's consumption reports tell when it was heard. At the start of each prompt the
/// microphone is held back until that is known.
///
/// Another module may sit before this one on one path and behind it on the other. So `processorMutex_`, which both
/// paths take, is held across no call into an end, and the microphone's chunks have a mutex of their own.
class AudioRefChannelModuleImpl final : public GenericAudioProcessorImpl
{
public:
    /// Takes its values from the module configuration of that name.
    AudioRefChannelModuleImpl(char const* instanceName, ResultCode& result);

    /// A package count below 1 stands for its default.
    AudioRefChannelModuleImpl(char const* instanceName, Array<String> const& sourceNames,
                              Array<String> const& sinkNames, int referenceShift, int packagesToWait,
                              int packagesToAbort, ResultCode& result);
    ~AudioRefChannelModuleImpl() override;

    /// Accepts every format: it is judged when the source connects.
    bool requestAudioFormatSupported(int path, AudioFormat const& format) override;
    ResultCode announceSourceConnected(int path) override;
    ResultCode announceSourceDisconnected(int path) override;
    ResultCode announceChunksAvailable(int path) override;
    ResultCode announceSourceClosed(int path) override;
    ResultCode requestAbortProcessing(int path) override;

    ResultCode announceSinkDisconnected(int path) override;
    bool requestIsActive(int path) override;

    /// The microphone cannot be started while a prompt's producer is streaming.
    ResultCode requestStartGeneratingData(int path) override;
    ResultCode requestStopGeneratingData(int path) override;
    int requestChunksAvailable(int path) override;
    ResultCode requestAudioChunk(int path, IAudioChunk const*& chunk) override;
    ResultCode announceReturnedAudioChunk(int path, IAudioChunk const* chunk) override;
    ResultCode announceSuccessorsAudioChunkConsumption(int path, long long timeStamp,
                                                       IAudioSource::eConsumptionType type) override;

private:
    enum class eMicrophone
    {
        Unconnected,
        Idle,
        Running, ///< the only state in which prompts are copied
        Closed   ///< the reference stays for the chunks that are still to be fetched
    };

    static constexpr int kMicrophone = 0;
    static constexpr int kPrompt = 1;
    static constexpr int kPaths = 2;
    static constexpr int kChunksPerBlock = 32;

    ResultCode initFromConfiguration_(char const* instanceName);
    ResultCode init_(char const* instanceName, Array<String> const& sourceNames, Array<String> const& sinkNames,
                     ReferenceAligner::sSettings settings);
    ResultCode initOnConnect_(int path, AudioFormat const& format);
    ResultCode passAnnouncementOn_(int path);

    /// Since construction; unlike the stopwatch, it does not wrap.
    ReferenceAligner::Time now_() ZQ_REQUIRES(processorMutex_);

    // The prompt path

    ResultCode promptAnnounced_();
    ResultCode fetchPrompt_(IAudioChunk const*& chunk);
    void checkPromptEnd_();
    void abortPrompt_(bool playerHasLetGo);

    // The microphone path

    ResultCode startMicrophone_();
    ResultCode microphoneAnnounced_();

    /// Releases the held chunks to the consumer, if the microphone was running.
    void endMicrophone_(eMicrophone next);
    bool isHolding_() const;
    bool isMicrophoneConnected_() const;
    int countMicrophoneChunks_();

    ResultCode holdAvailableChunks_() ZQ_REQUIRES(microphoneMutex_);
    ResultCode holdNextChunk_() ZQ_REQUIRES(microphoneMutex_);
    ResultCode fetchMicrophone_(IAudioChunk const*& chunk);
    ResultCode takeBack_(IAudioChunk const* chunk);

    /// Forgets the reference, and gives the held chunks back unused.
    void deinit_(eMicrophone next);

    /// Gives back the microphone chunks whose two-channel chunks the consumer has failed to return.
    void returnChunksOnTour_();

    /// Keeps the microphone's chunks in order, and so is held while they are counted and fetched upstream. It comes
    /// before `processorMutex_`, and the prompt path never takes it.
    common::Mutex microphoneMutex_;

    /// Upstream's chunks, oldest first: those that wait here, and those whose two-channel chunk is with the consumer.
    common::Queue<IAudioChunk const*> held_ ZQ_GUARDED_BY(microphoneMutex_){kChunksPerBlock};
    common::Queue<IAudioChunk const*> onTour_ ZQ_GUARDED_BY(microphoneMutex_){kChunksPerBlock};
    std::int64_t heldSamples_ ZQ_GUARDED_BY(microphoneMutex_) = 0;
    ReferenceChunks chunks_ ZQ_GUARDED_BY(microphoneMutex_);

    eMicrophone microphone_ ZQ_GUARDED_BY(processorMutex_) = eMicrophone::Unconnected;
    bool promptRunning_ ZQ_GUARDED_BY(processorMutex_) = false;
    PlayoutTracker playout_ ZQ_GUARDED_BY(processorMutex_);
    ReferenceAligner aligner_ ZQ_GUARDED_BY(processorMutex_){logModule_};

    AudioTools const stopwatch_;
    ReferenceAligner::Time elapsed_ ZQ_GUARDED_BY(processorMutex_) = 0;
};

} // namespace velora::audio
