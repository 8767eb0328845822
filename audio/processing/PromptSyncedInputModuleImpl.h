#pragma once

#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/processing/PlayoutTracker.h"
#include "audio/processing/PromptSyncStates.h"
#include "common/threads/Semaphore.h"

#include <optional>

namespace velora::audio {

/// Gives a client the microphone (path 0) from the moment at which a prompt (path 1) has been played out. When a prompt
/// starts, the module starts the microphone itself and drops its chunks up to that moment; the later ones wait with
/// their producer until the client starts. It keeps and changes no chunk.
///
/// Another module may sit before this one on one path and behind it on the other, so `processorMutex_` is held across
/// no call into an end. The run token keeps the triggers of different threads apart meanwhile.
class PromptSyncedInputModuleImpl final : public GenericAudioProcessorImpl, public PromptSyncStates
{
public:
    static constexpr int kBufferLengthNotSet = -1;

    /// Takes its values from the module configuration of that name.
    PromptSyncedInputModuleImpl(char const* instanceName, ResultCode& result);

    /// Both values are milliseconds.
    PromptSyncedInputModuleImpl(char const* instanceName, Array<String> const& sourceNames,
                                Array<String> const& sinkNames, int inputDelay, int bufferLength, ResultCode& result);
    ~PromptSyncedInputModuleImpl() override;

    bool requestAudioFormatSupported(int path, AudioFormat const& format) override;
    ResultCode announceSourceConnected(int path) override;
    ResultCode announceSourceDisconnected(int path) override;
    ResultCode announceChunksAvailable(int path) override;
    ResultCode announceSourceClosed(int path) override;
    ResultCode requestAbortProcessing(int path) override;

    ResultCode announceSinkConnected(int path) override;
    ResultCode announceSinkDisconnected(int path) override;
    bool requestIsActive(int path) override;
    ResultCode requestStartGeneratingData(int path) override;
    ResultCode requestStopGeneratingData(int path) override;
    int requestChunksAvailable(int path) override;
    ResultCode requestAudioChunk(int path, IAudioChunk const*& chunk) override;
    ResultCode announceSuccessorsAudioChunkConsumption(int path, long long timeStamp,
                                                       IAudioSource::eConsumptionType type) override;

private:
    static constexpr int kMicrophone = 0;
    static constexpr int kSpeaker = 1;
    static constexpr int kPaths = 2;

    ResultCode initFromConfiguration_(char const* instanceName);
    ResultCode init_(char const* instanceName, Array<String> const& sourceNames, Array<String> const& sinkNames,
                     int inputDelay, int bufferLength);
    ResultCode initOnConnect_(int path, AudioFormat const& format);
    ResultCode sizeBuffer_(AudioFormat const& format) ZQ_REQUIRES(processorMutex_);

    /// Raises the path's trigger when that changes anything.
    void setPathConnected_(int path, bool connected);
    bool pathConnected_(int path) const;

    /// Whether a call goes on to the other end: on the speaker path always, else as the trigger decides.
    bool passes_(int path, eModuleTrigger microphoneTrigger);

    /// Whether the microphone's close goes on.
    bool microphoneEnded_();

    // The prompt

    ResultCode fetchPrompt_(IAudioChunk const*& chunk);
    void notePlayed_(long long timeStamp, IAudioSource::eConsumptionType type);
    void checkPlaybackEnd_(char const* operation);
    void abortPlayback_();
    void setDeliveryTime_(char const* operation, bool aborted) ZQ_REQUIRES(processorMutex_);

    // The state machine. All of it may release the mutex.

    /// Processes a trigger that a call on `path` has raised. True when that call is to be passed on.
    bool stateMachineProcess_(int path, eModuleTrigger trigger) ZQ_REQUIRES(processorMutex_);

    /// The same for a thread that has the run token, or has waited for it in vain.
    bool step_(eModuleTrigger trigger) ZQ_REQUIRES(processorMutex_);
    void setModuleState_(eModuleState from, eModuleState to) ZQ_REQUIRES(processorMutex_);

    bool tryRunToken_() ZQ_REQUIRES(processorMutex_);
    void getRunToken_() ZQ_REQUIRES(processorMutex_);
    void returnRunToken_() ZQ_REQUIRES(processorMutex_);

    /// Does what was left to the token's holder, returns the token, and then tells the client what is due.
    void finishTurn_() ZQ_REQUIRES(processorMutex_);
    bool isOutermostTurn_() const ZQ_REQUIRES(processorMutex_);

    /// Carries an action out, unless one of `rivals` is under way. True when it did.
    using Action = void (PromptSyncedInputModuleImpl::*)();
    bool perform_(eAction action, Action body, unsigned int rivals, char const* names) ZQ_REQUIRES(processorMutex_);

    void stopCapture_() ZQ_REQUIRES(processorMutex_);
    void startCapture_() ZQ_REQUIRES(processorMutex_);
    void checkTimeout_() ZQ_REQUIRES(processorMutex_);
    void trimCapture_() ZQ_REQUIRES(processorMutex_);
    void findDeliveryPoint_() ZQ_REQUIRES(processorMutex_);
    void announceCapture_() ZQ_REQUIRES(processorMutex_);

    int countCapture_() ZQ_REQUIRES(processorMutex_);

    /// The time stamp of the chunk that it dropped; none when it could not fetch one.
    std::optional<long long> dropChunk_() ZQ_REQUIRES(processorMutex_);

    /// Times and lengths are milliseconds.
    int inputDelay_ ZQ_GUARDED_BY(processorMutex_) = 0;
    long long bufferLength_ ZQ_GUARDED_BY(processorMutex_) = kBufferLengthNotSet;
    int bufferChunks_ ZQ_GUARDED_BY(processorMutex_) = 0;

    std::array<bool, kPaths> connected_ ZQ_GUARDED_BY(processorMutex_){};
    eModuleState state_ ZQ_GUARDED_BY(processorMutex_) = MS_UNCONNECTED;
    unsigned int actionsInProgress_ ZQ_GUARDED_BY(processorMutex_) = 0;
    long long timeoutCount_ ZQ_GUARDED_BY(processorMutex_) = 0;

    /// The microphone announced while its chunks could not be looked at, and the client has chunks to be told of.
    bool captureUnseen_ ZQ_GUARDED_BY(processorMutex_) = false;
    bool announcementDue_ ZQ_GUARDED_BY(processorMutex_) = false;

    /// Its holder may take it again.
    common::Semaphore runToken_{1};
    unsigned int tokenHolder_ ZQ_GUARDED_BY(processorMutex_) = 0;
    int runDepth_ ZQ_GUARDED_BY(processorMutex_) = 0;

    PlayoutTracker playout_ ZQ_GUARDED_BY(processorMutex_);
    long long lastPlayoutTime_ ZQ_GUARDED_BY(processorMutex_) = 0;
    bool lastChunkAborted_ ZQ_GUARDED_BY(processorMutex_) = false;
    long long deliveryTime_ ZQ_GUARDED_BY(processorMutex_) = 0;
};

} // namespace velora::audio
