// The input wrapper's worker thread: every call into the input, and every announcement to the sink.
#include "audio/endpoints/AudioInputWrapper.h"
#include "audio/stream/RawAudioLog.h"

namespace velora::audio {

using common::ScopedLock;
using common::ScopedUnlock;

void AudioInputWrapper::run()
{
    common::logging::LogScopeBlock const trace(logModule_, " Thread run", common::logging::kTraceLifetime);
    for (;;) {
        Event event = AudioEventQueue::ET_EMPTY;
        if (eventQueue_.waitForEvent(event) != RC_OK)
            continue;
        if (event == AudioEventQueue::ET_FORCE_RETURN)
            return;

        ScopedLock const lock(producerMutex_);
        workerThreadId_ = Vantrel_PAL_ThreadGetCurrentID();
        if (event != AudioEventQueue::ET_PROCESS)
            serve_(event);
        if (std::exchange(passDue_, false))
            process_();
    }
}

void AudioInputWrapper::serve_(Event event)
{
    if (servedTicket_ + 1 == nextTicket_)
        lastRequest_ = AudioEventQueue::ET_EMPTY;

    ResultCode result = RC_ERROR;
    switch (event) {
    case AudioEventQueue::ET_OPEN:
        result = open_();
        break;
    case AudioEventQueue::ET_CLOSE:
        result = close_();
        break;
    case AudioEventQueue::ET_START:
        result = start_();
        break;
    case AudioEventQueue::ET_STOP:
        result = stop_();
        break;
    default:
        break;
    }

    if (sRequester* const requester = std::exchange(requesters_[servedTicket_++ % kTicketCount], nullptr)) {
        requester->result = result;
        requester->done.signal();
    }
}

ResultCode AudioInputWrapper::open_()
{
    LOG_INFO(logModule_, "got event ET_OPEN");
    if (opened_) {
        LOG_INFO(logModule_, "announceSinkConnected(): customer is already opened, nothing to do.");
        return RC_OK;
    }
    ResultCode const rc = callInput_(&IAudioInput::open);
    opened_ = rc == RC_OK;
    if (opened_)
        LOG_INFO(logModule_, "announceSinkConnected(): IAudioInput implementation open() succeeded.");
    else
        LOG_ERROR(logModule_, "announceSinkConnected(): IAudioInput implementation open() failed.");
    return rc;
}

ResultCode AudioInputWrapper::close_()
{
    // Decided here and not by the requester, because a start may have been queued just ahead of the disconnection. The
    // sink has let go, so the rest of the stream is neither read nor announced.
    if (capturing_)
        stopCapture_();

    LOG_INFO(logModule_, "got event ET_CLOSE");
    ResultCode rc = RC_OK;
    if (std::exchange(opened_, false)) {
        rc = callInput_(&IAudioInput::close);
        if (rc == RC_OK)
            LOG_INFO(logModule_, "announceSinkDisconnected(): IAudioInput implementation close() succeeded.");
        else
            LOG_ERROR(logModule_, "announceSinkDisconnected(): IAudioInput implementation close() failed.");
    } else {
        LOG_INFO(logModule_, "announceSinkDisconnected(): customer is already closed, nothing to do.");
    }

    // The sink is gone whatever the input said, and the next one must find a whole, empty ring.
    active_ = false;
    LOG_INFO(logModule_, "announceSinkDisconnected(): inactive.");
    ring_.forgetFilled();
    ring_.reclaimLent();
    pendingReads_ = 0;
    timeStamps_ = {};
    logRawAudioEnd(logModule_);
    return rc;
}

ResultCode AudioInputWrapper::start_()
{
    if (capturing_) {
        LOG_INFO(logModule_, "requestStartGeneratingData(): customer is already active, nothing to do.");
        return RC_OK;
    }
    if (!opened_)
        return LOG_FAILURE(logModule_, "requestStartGeneratingData(): customer is not opened.");

    // A new stream never begins with the rest of an earlier one.
    ring_.dropFilled();
    pendingReads_ = 0;

    // Before the call, because the input may announce from inside it.
    LOG_INFO(logModule_, " got event ET_START");
    capturing_ = active_ = true;
    LOG_INFO(logModule_, "requestStartGeneratingData(): customer active.");
    ResultCode const rc = callInput_(&IAudioInput::startCapture);
    if (rc == RC_OK) {
        LOG_INFO(logModule_, "requestStartGeneratingData(): IAudioInput implementation startCapture() succeeded, "
                             "expecting announceNewData().");
    } else {
        LOG_ERROR(logModule_, "requestStartGeneratingData(): IAudioInput implementation startCapture() failed.");
        capturing_ = active_ = false;
        pendingReads_ = 0;
    }
    return rc;
}

ResultCode AudioInputWrapper::stop_()
{
    if (!opened_) {
        LOG_INFO(logModule_, " got event ET_STOP");
        return RC_OK;
    }
    ResultCode const rc = stopCapture_();

    // The stream ends in this pass, so the packages that find no chunk now are given up.
    pendingReads_ = std::min(pendingReads_, ring_.freeCount());
    process_();
    return rc;
}

ResultCode AudioInputWrapper::stopCapture_()
{
    LOG_INFO(logModule_, " got event ET_STOP");
    ResultCode const rc = callInput_(&IAudioInput::stopCapture);
    if (rc == RC_OK)
        LOG_INFO(logModule_,
                 "requestStopGeneratingData(): IAudioInput implementation stopCapture() succeeded, customer inactive.");
    else
        LOG_ERROR(logModule_, "requestStopGeneratingData(): IAudioInput implementation stopCapture() failed.");
    capturing_ = false;
    return rc;
}

void AudioInputWrapper::process_()
{
    // What is announced or returned meanwhile waits for the next pass, so that a busy stream keeps no request waiting.
    bool filled = false;
    for (int reads = std::min(pendingReads_, ring_.freeCount()); reads > 0; --reads)
        filled = readPackage_() || filled;
    scheduleDeferredReads_();

    bool const ended = active_ && !capturing_ && pendingReads_ == 0;
    if (ended)
        LOG_INFO(logModule_, "will send sourceClosed()");
    if (filled)
        LOG_IF_FAILED(logModule_, tellSink_(&AudioSourceImpl::announceChunksAvailable),
                      "InputWrapperWorkerThread(): announceChunksAvailable() failed with result=%s.");
    if (ended) {
        active_ = false;
        if (tellSink_(&AudioSourceImpl::announceSourceClosed) != RC_OK)
            LOG_WARNING(logModule_, "InputWrapperWorkerThread(): announceSourceClosed() failed.");
    }
}

bool AudioInputWrapper::readPackage_()
{
    --pendingReads_;
    AudioChunkImpl& chunk = ring_.takeFree();
    if (fillChunk_(chunk) == RC_OK) {
        ring_.putFilled(chunk);
        return true;
    }
    LOG_ERROR(logModule_, "InputWrapperWorkerThread(): unable to fill chunk.");
    ring_.putFree(chunk);
    return false;
}

ResultCode AudioInputWrapper::fillChunk_(AudioChunkImpl& chunk)
{
    Array<short> samples;
    long long timeStamp = kNoTimeStamp;
    chunk.pullAudioData(samples);
    ResultCode const rc = unlocked(producerMutex_, [&] { return input_->read(samples, timeStamp); });

    // Also after a failure, so that the chunk keeps its storage.
    chunk.setAudioData(samples);
    if (rc != RC_OK)
        return LOG_FAILURE(logModule_, "fillChunk(): reading data via IAudioInput::read() failed.");
    if (samples.count() == 0)
        return LOG_FAILURE(logModule_, "fillChunk(): received packet of 0 length via IAudioInput::read().");

    chunk.setTimestamp(timeStamps_.resolve(timeStamp, [&] {
        LOG_INFO(logModule_, " fillChunk() will replace invalid timestamps %lld from IAudioInput::read() calls.",
                 timeStamp);
    }));
    if (samples.count() != format_.getSamplesPerBuffer())
        LOG_WARNING(logModule_,
                    "fillChunk(): received packet with %i samples per channel via IAudioInput::read(). Expected due to "
                    "given AudioFormat are %i! Note: This is only allowed for the last package when reading from file. "
                    "Correct your IAudioInput configuration/implementation if this was not the very last package!",
                    samples.count() / std::max(format_.getChannelCount(), 1), format_.getSamplesPerChannel());
    if (isRawAudioLogged(logModule_))
        logRawAudio(logModule_, samples, format_.getChannelCount());
    return RC_OK;
}

ResultCode AudioInputWrapper::callInput_(ResultCode (IAudioInput::*operation)())
{
    ScopedUnlock const unlock(producerMutex_);
    return (input_->*operation)();
}

ResultCode AudioInputWrapper::tellSink_(ResultCode (AudioSourceImpl::*announcement)() const)
{
    ++sinkCalls_;
    workerInSink_ = true;
    ResultCode const rc = unlocked(producerMutex_, [&] { return (source_(kSourceIndex).*announcement)(); });
    workerInSink_ = false;
    return rc;
}

} // namespace velora::audio
