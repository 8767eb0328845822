// The prompt-synced input's state machine: its run token, and the actions of the table.
#include "audio/processing/PromptSyncedInputModuleImpl.h"
#include "audio/stream/TimeStamps.h"
#include "common/logging/Log.h"
#include "platform/core/Clock.h"

namespace velora::audio {
namespace {

constexpr int kRunTokenTimeoutMs = 250;

} // namespace

using common::ScopedUnlock;
using common::unlocked;

bool PromptSyncedInputModuleImpl::stateMachineProcess_(int path, eModuleTrigger trigger)
{
    // A trigger that changes nothing needs no token, which matters because a client counts and fetches with its locks
    // held. And a path that lacks an end changes nothing: the table would take it for the one that is connected.
    sTransition const entry = transition(trigger, state_);
    if (!connected_[path] || (entry.next == state_ && (entry.actions & ~FORWARD_CALL) == 0))
        return entry.has(FORWARD_CALL);

    // The microphone's thread does not wait for the token, whose holder may be waiting for it in a start or a stop.
    if (trigger != MT_MIC_CHUNKS_ANNOUNCED) {
        getRunToken_();
    } else if (!tryRunToken_()) {
        captureUnseen_ = true;
        return false;
    }
    bool const forward = connected_[path] ? step_(trigger) : transition(trigger, state_).has(FORWARD_CALL);
    finishTurn_();
    return forward;
}

bool PromptSyncedInputModuleImpl::step_(eModuleTrigger trigger)
{
    using Self = PromptSyncedInputModuleImpl;
    constexpr unsigned int kDropping = UPDATE_CAP_BUFFER | FIND_CAP_DELIV_POINT;
    eModuleState const stateOnEntry = state_;
    sTransition const entry = transition(trigger, stateOnEntry);

    if (entry.has(STOP_SILENT_CAP)) {
        LOG_INFO(logModule_, "stateMachineProcess_(): STOP_SILENT_CAP");
        perform_(STOP_SILENT_CAP, &Self::stopCapture_, STOP_SILENT_CAP, "STOP_SILENT_CAP");
    }
    setModuleState_(stateOnEntry, entry.next);
    if (entry.has(START_SILENT_CAP)) {
        LOG_INFO(logModule_, "stateMachineProcess_(): START_SILENT_CAP");
        perform_(START_SILENT_CAP, &Self::startCapture_, START_SILENT_CAP, "START_SILENT_CAP");
    }
    if (entry.has(CHECK_CAP_TIMEOUT))
        perform_(CHECK_CAP_TIMEOUT, &Self::checkTimeout_, CHECK_CAP_TIMEOUT, "CHECK_CAP_TIMEOUT");
    if (entry.has(RESET_CAP_TIMEOUT)) {
        LOG_INFO(logModule_, "stateMachineProcess_(): RESET_CAP_TIMEOUT");
        timeoutCount_ = 0;
    }
    if (entry.has(UPDATE_CAP_BUFFER) && state_ == stateOnEntry &&
        !perform_(UPDATE_CAP_BUFFER, &Self::trimCapture_, kDropping, "UPDATE_CAP_BUFFER | FIND_CAP_DELIV_POINT"))
        captureUnseen_ = true;
    if (entry.has(FIND_CAP_DELIV_POINT) && !perform_(FIND_CAP_DELIV_POINT, &Self::findDeliveryPoint_, kDropping,
                                                     "FIND_CAP_DELIV_POINT | UPDATE_CAP_BUFFER"))
        captureUnseen_ = true;
    if (entry.has(ANNOUNCE_CAP_CHUNKS)) {
        LOG_INFO(logModule_, "stateMachineProcess_(): ANNOUNCE_CAP_CHUNKS");
        announcementDue_ = true;
    }
    return entry.has(FORWARD_CALL);
}

void PromptSyncedInputModuleImpl::setModuleState_(eModuleState from, eModuleState to)
{
    if (state_ != from || to == from)
        return;
    LOG_INFO(logModule_, "setModuleState_(): changing state from %d to %d.", from, to);
    state_ = to;
}

// The run token

bool PromptSyncedInputModuleImpl::tryRunToken_()
{
    unsigned int const thread = Vantrel_PAL_ThreadGetCurrentID();
    if ((runDepth_ == 0 || tokenHolder_ != thread) && !runToken_.wait(0))
        return false;
    tokenHolder_ = thread;
    ++runDepth_;
    return true;
}

void PromptSyncedInputModuleImpl::getRunToken_()
{
    if (tryRunToken_())
        return;
    if (unlocked(processorMutex_, [this] { return runToken_.wait(kRunTokenTimeoutMs); })) {
        tokenHolder_ = Vantrel_PAL_ThreadGetCurrentID();
        runDepth_ = 1;
        return;
    }
    LOG_WARNING(logModule_,
                "getRunToken_(): the attempt to serialize two threads timed out after %dms. resuming without sync.",
                kRunTokenTimeoutMs);
}

void PromptSyncedInputModuleImpl::returnRunToken_()
{
    unsigned int const thread = Vantrel_PAL_ThreadGetCurrentID();
    if (runDepth_ == 0 || tokenHolder_ != thread)
        LOG_WARNING(logModule_, "returnRunToken_(): the Thread with ID %u is not registered.", thread);
    else if (--runDepth_ == 0)
        runToken_.signal();
}

bool PromptSyncedInputModuleImpl::isOutermostTurn_() const
{
    return runDepth_ <= 1 && (actionsInProgress_ & ~ANNOUNCE_CAP_CHUNKS) == 0;
}

void PromptSyncedInputModuleImpl::finishTurn_()
{
    // A turn inside another one, on this thread or after a time-out, leaves both jobs to the outer.
    while (isOutermostTurn_() && std::exchange(captureUnseen_, false))
        step_(MT_MIC_CHUNKS_ANNOUNCED);
    bool const outermost = isOutermostTurn_();
    returnRunToken_();

    // Without the token: the client may take its time in the announcement, or wait for a thread that needs it.
    while (outermost && announcementDue_ &&
           perform_(ANNOUNCE_CAP_CHUNKS, &PromptSyncedInputModuleImpl::announceCapture_, ANNOUNCE_CAP_CHUNKS,
                    "ANNOUNCE_CAP_CHUNKS")) {
    }
}

// The actions

bool PromptSyncedInputModuleImpl::perform_(eAction action, Action body, unsigned int rivals, char const* names)
{
    if ((actionsInProgress_ & rivals) != 0) {
        LOG_INFO(logModule_, "stateMachineProcess_(): doing already %s, skipping it.", names);
        return false;
    }
    actionsInProgress_ |= action;
    (this->*body)();
    actionsInProgress_ &= ~action;
    return true;
}

void PromptSyncedInputModuleImpl::stopCapture_()
{
    ScopedUnlock const unlock(processorMutex_);
    LOG_IF_FAILED(logModule_, sink_(kMicrophone).requestStopGeneratingData(),
                  "stateMachineProcess_(): background stop of microphone returned an error (%s).");
}

void PromptSyncedInputModuleImpl::startCapture_()
{
    lastPlayoutTime_ = Vantrel_PAL_getCurrentTime();
    ScopedUnlock const unlock(processorMutex_);
    LOG_IF_FAILED(logModule_, sink_(kMicrophone).requestStartGeneratingData(),
                  "stateMachineProcess_(): background start of microphone returned an error (%s).");
}

void PromptSyncedInputModuleImpl::checkTimeout_()
{
    int const available = countCapture_();
    if (available <= bufferChunks_)
        return;
    timeoutCount_ += available - bufferChunks_;
    if (timeoutCount_ < bufferChunks_)
        return;
    LOG_WARNING(logModule_,
                "stateMachineProcess_(): Capture path was ready and not used for about %lld ms. Aborting sync attempt.",
                2 * bufferLength_);
    step_(MT_SYNC_ABORTED);
}

// Both loops watch the state: once it has changed, the chunks may be the client's.

void PromptSyncedInputModuleImpl::trimCapture_()
{
    eModuleState const stateOnEntry = state_;
    for (int left = countCapture_(); left > bufferChunks_ && state_ == stateOnEntry && dropChunk_(); --left) {
    }
}

void PromptSyncedInputModuleImpl::findDeliveryPoint_()
{
    for (int left = countCapture_(); left > 0 && transition(MT_MIC_CHUNKS_ANNOUNCED, state_).has(FIND_CAP_DELIV_POINT);
         --left) {
        std::optional<long long> const timeStamp = dropChunk_();
        if (!timeStamp)
            return;
        if (*timeStamp == kNoTimeStamp) {
            LOG_ERROR(
                logModule_,
                "stateMachineProcess_(): Mic Path chunks have invalid timestamps. Unable to compensate. Aborting syncronisation.");
            step_(MT_SYNC_ABORTED);
        } else if (hasReached(*timeStamp, deliveryTime_)) {
            LOG_INFO(logModule_, "stateMachineProcess_(): Mic Path chunks synced, delivering after %lld", *timeStamp);
            step_(MT_CAPTURE_SYNCED);
        }
    }
}

void PromptSyncedInputModuleImpl::announceCapture_()
{
    announcementDue_ = false;
    ScopedUnlock const unlock(processorMutex_);
    if (sink_(kMicrophone).requestChunksAvailable() > 0)
        source_(kMicrophone).announceChunksAvailable();
}

int PromptSyncedInputModuleImpl::countCapture_()
{
    ScopedUnlock const unlock(processorMutex_);
    return sink_(kMicrophone).requestChunksAvailable();
}

std::optional<long long> PromptSyncedInputModuleImpl::dropChunk_()
{
    ScopedUnlock const unlock(processorMutex_);
    AudioSinkImpl& microphone = sink_(kMicrophone);
    AudioSinkImpl::ReturnUnderWay const returning(microphone);
    IAudioChunk const* chunk = nullptr;
    if (microphone.requestAudioChunk(chunk) != RC_OK || chunk == nullptr)
        return std::nullopt;
    long long const timeStamp = chunk->getTimestamp();
    microphone.announceReturnAudioChunk(chunk);
    microphone.announceSuccessorsAudioChunkConsumption(kNoTimeStamp, IAudioSource::CT_CONSUMED);
    return timeStamp;
}

} // namespace velora::audio
