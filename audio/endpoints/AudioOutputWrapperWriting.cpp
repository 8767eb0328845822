// The way of the chunks through the output wrapper: what sets the writing off, the write loop, and the way back.
#include "audio/endpoints/AudioOutputWrapper.h"
#include "audio/stream/RawAudioLog.h"
#include "common/logging/LogScopeBlock.h"

#include <tuple>

namespace velora::audio {

using common::ScopedLock;
using common::ScopedUnlock;

// What sets the writing off

ResultCode AudioOutputWrapper::announceChunksAvailable(int sinkIndex)
{
    if (!checkIndex_(__func__, sinkIndex))
        return RC_ERROR;
    ScopedLock const lock(consumerMutex_);
    if (isBlocked_()) {
        announcementMissed_ = true;
        return RC_OK;
    }
    if (writeState_ == WS_ABORTING)
        writeState_ = WS_WAIT_FOR_START_BURST;
    endWaitAt_(startBurst_);
    return continueWriting_();
}

ResultCode AudioOutputWrapper::announceSourceClosed(int sinkIndex)
{
    if (!checkIndex_(__func__, sinkIndex))
        return RC_ERROR;
    ScopedLock const lock(consumerMutex_);
    if (!opened_) {
        announcementMissed_ = true;
        return RC_OK;
    }

    // The rest of a stream is played however short it is.
    endWaitAt_(1);
    return continueWriting_();
}

ResultCode AudioOutputWrapper::announceProcessedData(long long playTime, bool played)
{
    ScopedLock const lock(consumerMutex_);
    IAudioChunk const* const chunk = outstanding_.pop();
    if (chunk == nullptr)
        return RC_ERROR;

    bool const aborting = writeState_ == WS_ABORTING;
    long long const timeStamp = playTimes_.resolve(playTime, [&] {
        LOG_INFO(logModule_,
                 " requestAudioChunk() will replace invalid timestamp %lld from "
                 "IAudioOutput::announceProcessedData()calls.",
                 playTime);
    });
    std::ignore =
        processed_.push({chunk, timeStamp, aborting || !played ? IAudioSource::CT_ABORTED : IAudioSource::CT_CONSUMED});

    bool const recursion = callingThreadId_ == Vantrel_PAL_ThreadGetCurrentID();
    if (recursion && !aborting && !std::exchange(alwaysUseThread_, true))
        LOG_INFO(logModule_, " Recursion detected, switch to worker Thread mode.");

    // The chunk goes back when the call into the output has returned. Until then the call shares its samples, so that
    // the producer would have to allocate new ones, and the output could not be aborted if the producer asked for that.
    ResultCode const rc = recursion || chunk == chunkInWrite_ ? RC_OK : handBackProcessed_();

    // The write loop reports its own failures; the output's announcement has done its part.
    std::ignore = continueWriting_();
    return rc;
}

bool AudioOutputWrapper::isBlocked_() const
{
    bool const abortedCallUnderWay = callingThreadId_ != kNoThread && writerThreadId_ == kNoThread;
    return !opened_ || abortingThreadId_ != kNoThread || abortedCallUnderWay;
}

void AudioOutputWrapper::catchUp_()
{
    if (!announcementMissed_ || isBlocked_())
        return;
    if (writeState_ == WS_ABORTING)
        writeState_ = WS_WAIT_FOR_START_BURST;

    // Not on this thread: a producer does not expect to be asked for chunks from inside its own abort.
    wakeWorker_();
}

void AudioOutputWrapper::endWaitAt_(int chunkCount)
{
    if (writeState_ != WS_WAIT_FOR_START_BURST || isBlocked_())
        return;
    CallCounter::Call const use(sourceUsers_);
    int const available = chunksAvailable_();
    if (available >= chunkCount && writeState_ == WS_WAIT_FOR_START_BURST && !isBlocked_())
        writeState_ = WS_READY;
}

ResultCode AudioOutputWrapper::continueWriting_()
{
    if (writeState_ == WS_WRITING)
        passDue_ = true;
    else if (writeState_ == WS_READY && alwaysUseThread_)
        wakeWorker_();
    else
        return requestChunksAndWrite_(true);
    return RC_OK;
}

void AudioOutputWrapper::wakeWorker_()
{
    if (!std::exchange(workerWoken_, true))
        wakeSemaphore_.signal();
}

void AudioOutputWrapper::run()
{
    common::logging::LogScopeBlock const trace(logModule_, " Thread run", common::logging::kTraceLifetime);
    for (;;) {
        wakeSemaphore_.wait();
        ScopedLock const lock(consumerMutex_);
        if (shuttingDown_)
            return;
        workerWoken_ = false;
        if (!isBlocked_() && std::exchange(announcementMissed_, false)) {
            CallCounter::Call const use(sourceUsers_);
            endWaitAt_(chunksToStart_());
        }
        requestChunksAndWrite_(false);
    }
}

int AudioOutputWrapper::chunksAvailable_()
{
    ScopedUnlock const unlock(consumerMutex_);
    return sink_(kSinkIndex).requestChunksAvailable();
}

bool AudioOutputWrapper::isSourceActive_()
{
    ScopedUnlock const unlock(consumerMutex_);
    return sink_(kSinkIndex).requestIsActive();
}

// The write loop. An abort may take the writer's role away whenever the mutex is released.

ResultCode AudioOutputWrapper::requestChunksAndWrite_(bool onCallersThread)
{
    if (writeState_ == WS_DISCARDING)
        return discardRest_();
    if (writeState_ != WS_READY || isBlocked_())
        return RC_OK;
    CallCounter::Call const use(sourceUsers_);
    writeState_ = WS_WRITING;
    writerThreadId_ = Vantrel_PAL_ThreadGetCurrentID();

    ResultCode rc = RC_OK;
    eWriteState next = WS_READY;
    for (passDue_ = true; passDue_ && mayWrite_(onCallersThread);) {
        passDue_ = false;
        if (next == WS_READY) {
            reportFailure(rc, fillOutput_(onCallersThread));
            if (mayWrite_(onCallersThread))
                next = endStreamIfOver_();
        } else if (int const needed = chunksToStart_(); chunksAvailable_() >= needed) {
            next = WS_READY;
            passDue_ = true;
        }
    }

    if (isWriter_()) {
        writeState_ = next;
        writerThreadId_ = kNoThread;
        if (onCallersThread && alwaysUseThread_) {
            // The worker takes over, and has to look at whatever this thread has left unseen.
            announcementMissed_ = announcementMissed_ || next == WS_WAIT_FOR_START_BURST;
            wakeWorker_();
        }
    }
    return rc;
}

bool AudioOutputWrapper::mayWrite_(bool onCallersThread) const
{
    return isWriter_() && !(onCallersThread && alwaysUseThread_);
}

ResultCode AudioOutputWrapper::fillOutput_(bool onCallersThread)
{
    while (mayWrite_(onCallersThread) && outstanding_.size() < bufferCount_ && chunksAvailable_() > 0 && isWriter_()) {
        // A disconnection under way refuses every fetch but keeps the count, and takes care of the rest itself.
        if (!sink_(kSinkIndex).requestIsLending())
            return RC_OK;
        if (writeChunk_() != RC_OK)
            return RC_ERROR;
    }
    return RC_OK;
}

template <class Call>
ResultCode AudioOutputWrapper::callOutput_(Call call)
{
    callingThreadId_ = writerThreadId_;
    ResultCode const rc = unlocked(consumerMutex_, call);
    chunkInWrite_ = nullptr;

    // An abort waits for this too, so that what was announced during the call is home when the abort returns.
    handBackProcessed_();
    callingThreadId_ = kNoThread;
    if (!isWriter_()) {
        writeDone_.unlock();
        catchUp_();
    }
    return rc;
}

ResultCode AudioOutputWrapper::writeChunk_()
{
    // First, so that a chunk is never in hand without room to record it.
    if (reserveRecords_(outstanding_.size() + processed_.size() + 1) != RC_OK)
        return LOG_FAILURE(logModule_, "requestChunksAndWrite(): adding chunk to internal registry failed.");

    IAudioChunk const* chunk = nullptr;
    Array<short> samples;
    if (sink_(kSinkIndex).requestAudioChunk(chunk) != RC_OK || chunk == nullptr ||
        chunk->getAudioData(samples) != RC_OK) {
        if (chunk != nullptr)
            handBack_({chunk, kNoTimeStamp, IAudioSource::CT_ABORTED});
        if (!sink_(kSinkIndex).requestIsLending())
            return RC_OK; // the disconnection under way takes care of the rest
        return LOG_FAILURE(logModule_, "requestChunksAndWrite(): getting data from chunk failed.");
    }
    std::ignore = outstanding_.push(chunk);
    if (isRawAudioLogged(logModule_))
        logRawAudio(logModule_, samples, format_.getChannelCount());

    chunkInWrite_ = chunk;
    auto const writeAndLetGo = [&] { return output_->write(Array<short>(std::move(samples))); };
    if (callOutput_(writeAndLetGo) == RC_OK)
        return RC_OK;
    LOG_ERROR(logModule_, "requestChunksAndWrite(): handing data to customer failed.");

    // The output never had it, so its return is no sign of a malfunction, whoever ends the stream. Among the chunks
    // that go back unplayed the order does not matter.
    outstanding_.remove(chunk);
    handBack_({chunk, Vantrel_PAL_getCurrentTime(), IAudioSource::CT_ABORTED}, "requestChunksAndWrite");
    if (isWriter_())
        endRefusedStream_();
    return RC_ERROR;
}

/// Takes what the source has of a refused stream and gives it straight back, until the stream is over.
ResultCode AudioOutputWrapper::discardRest_()
{
    CallCounter::Call const use(sourceUsers_);
    ResultCode rc = RC_OK;
    for (;;) {
        int const available = chunksAvailable_();
        if (writeState_ != WS_DISCARDING || isBlocked_())
            return rc;
        if (available <= 0)
            break;
        IAudioChunk const* chunk = nullptr;
        if (sink_(kSinkIndex).requestAudioChunk(chunk) != RC_OK || chunk == nullptr)
            return LOG_FAILURE(logModule_, "requestChunksAndWrite(): getting data from chunk failed.");
        reportFailure(rc, handBack_({chunk, Vantrel_PAL_getCurrentTime(), IAudioSource::CT_ABORTED}));
    }

    // In this order, as at the end of a stream that is played.
    bool const over = !isSourceActive_() && chunksAvailable_() == 0;
    if (over && writeState_ == WS_DISCARDING)
        writeState_ = WS_WAIT_FOR_START_BURST;
    return rc;
}

AudioOutputWrapper::eWriteState AudioOutputWrapper::endStreamIfOver_()
{
    // In this order: a source that is found inactive has made its last chunk available before.
    if (isSourceActive_() || chunksAvailable_() > 0 || !isWriter_())
        return WS_READY;

    logRawAudioEnd(logModule_);
    if (callOutput_([this] { return output_->endOfData(); }) != RC_OK)
        LOG_ERROR(logModule_, "requestChunksAndWrite(): customer endOfData notification failed.");
    if (!isWriter_())
        return WS_ABORTING;

    int const available = chunksAvailable_();
    if (available > 0 && isWriter_())
        passDue_ = true;
    // Nothing available is no stream, whatever the start burst.
    if (available == 0 || available < startBurst_)
        return WS_WAIT_FOR_START_BURST;
    LOG_INFO(logModule_, "requestChunksAndWrite(): received %d chunks while doing endOfData notification.", available);
    return WS_READY;
}

int AudioOutputWrapper::chunksToStart_()
{
    return isSourceActive_() ? startBurst_ : 1;
}

// The way back

ResultCode AudioOutputWrapper::reserveRecords_(int count)
{
    return toResult(outstanding_.reserve(count) == RC_OK && processed_.reserve(count) == RC_OK);
}

ResultCode AudioOutputWrapper::handBackProcessed_()
{
    // The chunk in `write` is the newest, and is left to the writer. An abort from inside that call cannot leave it.
    bool const aborting = abortingThreadId_ == Vantrel_PAL_ThreadGetCurrentID();
    ResultCode rc = RC_OK;
    while (!processed_.isEmpty() && (aborting || processed_.front().chunk != chunkInWrite_))
        reportFailure(rc, handBack_(processed_.pop()));
    return rc;
}

ResultCode AudioOutputWrapper::handBack_(sFinishedChunk const& finished, char const* operation)
{
    auto const failure = [&](char const* text) {
        return operation != nullptr ? LOG_FAILURE(logModule_, "%s(): %s", operation, text) : RC_ERROR;
    };
    CallCounter::Call const use(sourceUsers_);
    ScopedUnlock const unlock(consumerMutex_);
    AudioSinkImpl const& sink = sink_(kSinkIndex);
    if (sink.announceReturnAudioChunk(finished.chunk) != RC_OK)
        return failure("failed to return a pending chunk.");
    if (sink.announceSuccessorsAudioChunkConsumption(finished.timeStamp, finished.type) != RC_OK)
        return failure("failed to announce the consumption of a chunk.");
    return RC_OK;
}

} // namespace velora::audio
