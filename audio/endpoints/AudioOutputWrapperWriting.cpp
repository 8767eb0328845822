// The way of the chunks through the output wrapper: what sets the writing off, the write loop, and the way back.
#include "audio/endpoints/AudioOutputWrapper.h"
#include "audio/stream/RawAudioLog.h"
#include "common/logging/LogScopeBlock.h"

#include <algorithm>
#include <tuple>
#include <utility>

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

    // Counted with the mutex held, so that no fetch comes between: the stream ends with the chunks available now.
    // An end that the writer has yet to reach stays, or its stream would run on into the next. The end of a stream
    // that closes behind it is found where the source is inactive and has nothing left.
    if (int const rest = sink_(kSinkIndex).requestChunksAvailable(); rest >= 0 && streamEnd_ == kOpenEnd)
        streamEnd_ = fetched_ + rest;
    return continueWriting_();
}

ResultCode AudioOutputWrapper::announceProcessedData(long long playTime, bool played)
{
    ScopedLock const lock(consumerMutex_);
    IAudioChunk const* const chunk = outstanding_.pop();
    if (chunk == nullptr)
        return RC_ERROR;

    // A refused write has its own abort, which leaves the state as it is.
    bool const aborting =
        writeState_ == WS_ABORTING || (writeState_ == WS_DISCARDING && abortingThreadId_ != kNoThread);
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
    AudioSinkImpl::ReturnUnderWay const use(sink_(kSinkIndex));
    int const available = chunksAvailable_();

    // Nothing available is no stream, whatever the start burst.
    if (available >= std::max(chunkCount, 1) && writeState_ == WS_WAIT_FOR_START_BURST && !isBlocked_()) {
        writeState_ = WS_READY;
        streamEnd_ = kOpenEnd;
    }
}

ResultCode AudioOutputWrapper::continueWriting_()
{
    if (writerThreadId_ != kNoThread)
        passDue_ = true;
    else if (alwaysUseThread_ && (writeState_ == WS_READY || writeState_ == WS_DISCARDING))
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
            AudioSinkImpl::ReturnUnderWay const use(sink_(kSinkIndex));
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
    if (writerThreadId_ != kNoThread)
        passDue_ = true;
    if ((writeState_ != WS_READY && writeState_ != WS_DISCARDING) || writerThreadId_ != kNoThread || isBlocked_())
        return RC_OK;
    AudioSinkImpl::ReturnUnderWay const use(sink_(kSinkIndex));
    writerThreadId_ = Vantrel_PAL_ThreadGetCurrentID();

    ResultCode rc = RC_OK;
    for (passDue_ = true; passDue_ && mayWrite_(onCallersThread);) {
        passDue_ = false;
        if (writeState_ == WS_WAIT_FOR_START_BURST)
            endWaitAt_(chunksToStart_());
        if (writeState_ == WS_READY || writeState_ == WS_DISCARDING) {
            reportFailure(rc, fetchChunks_(onCallersThread));
            if (mayWrite_(onCallersThread))
                endStreamIfOver_();
        }
    }

    if (isWriter_()) {
        writerThreadId_ = kNoThread;
        if (onCallersThread && alwaysUseThread_) {
            // The worker takes over, and has to look at whatever this thread has left unseen.
            announcementMissed_ = announcementMissed_ || writeState_ == WS_WAIT_FOR_START_BURST;
            wakeWorker_();
        }
    }
    return rc;
}

bool AudioOutputWrapper::mayWrite_(bool onCallersThread) const
{
    return isWriter_() && !(onCallersThread && alwaysUseThread_);
}

/// The one loop that fetches. What it fetches is written, or, in a refused stream, goes straight back.
ResultCode AudioOutputWrapper::fetchChunks_(bool onCallersThread)
{
    ResultCode rc = RC_OK;
    while (mayFetch_(onCallersThread)) {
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
                return rc; // the disconnection under way takes care of the rest
            return LOG_FAILURE(logModule_, "requestChunksAndWrite(): getting data from chunk failed.");
        }
        ++fetched_;
        if (writeState_ == WS_DISCARDING && !isRecoveryDue_())
            reportFailure(rc, handBack_({chunk, Vantrel_PAL_getCurrentTime(), IAudioSource::CT_ABORTED}));
        else
            reportFailure(rc, writeChunk_(chunk, std::move(samples)));
    }
    return rc;
}

bool AudioOutputWrapper::mayFetch_(bool onCallersThread)
{
    bool const playing = writeState_ == WS_READY && outstanding_.size() < bufferCount_;
    if (!mayWrite_(onCallersThread) || !(playing || writeState_ == WS_DISCARDING) || hasReachedClose_())
        return false;
    int const available = chunksAvailable_();

    // Whatever follows a refused stream belongs to the next stream. The output's try is a start burst, as if it did.
    bool const enough = writeState_ != WS_DISCARDING || !isRecoveryDue_() || available >= chunksToStart_();

    // A disconnection under way refuses every fetch but keeps the count, and takes care of the rest itself. The state
    // and the close are looked at again, since the count released the mutex.
    return available > 0 && enough && sink_(kSinkIndex).requestIsLending() && mayWrite_(onCallersThread) &&
           (writeState_ == WS_READY || writeState_ == WS_DISCARDING) && !hasReachedClose_();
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

ResultCode AudioOutputWrapper::writeChunk_(IAudioChunk const* chunk, Array<short>&& samples)
{
    std::ignore = outstanding_.push(chunk);
    if (isRawAudioLogged(logModule_))
        logRawAudio(logModule_, samples, format_.getChannelCount());

    chunkInWrite_ = chunk;
    bool const trying = writeState_ == WS_DISCARDING;
    auto const writeAndLetGo = [&] { return output_->write(Array<short>(std::move(samples))); };
    if (callOutput_(writeAndLetGo) == RC_OK) {
        if (std::exchange(refusedAt_, std::nullopt) && refusalLog_ == eRefusalLog::ByWrapper)
            LOG_INFO(logModule_, "requestChunksAndWrite(): customer takes data again.");
        if (trying && isWriter_() && writeState_ == WS_DISCARDING)
            writeState_ = WS_READY;
        return RC_OK;
    }

    // The output never had it, so its return is no sign of a malfunction, whoever ends the stream. Among the chunks
    // that go back unplayed the order does not matter.
    outstanding_.remove(chunk);

    // Until the output takes data again, each refusal is a retry of the same loss, which has been reported.
    bool const isNews = !refusedAt_ && refusalLog_ == eRefusalLog::ByWrapper;
    if (isNews)
        LOG_ERROR(logModule_, "requestChunksAndWrite(): handing data to customer failed.");
    handBack_({chunk, Vantrel_PAL_getCurrentTime(), IAudioSource::CT_ABORTED}, "requestChunksAndWrite");
    refusedAt_ = Vantrel_PAL_getCurrentTime();

    // A try that fails holds nothing to abort.
    if (!trying && isWriter_())
        endRefusedStream_();
    return isNews ? RC_ERROR : RC_OK;
}

bool AudioOutputWrapper::isRecoveryDue_() const
{
    // In the platform's 32 bits, which wrap after seven weeks.
    return !refusedAt_ || static_cast<std::uint32_t>(Vantrel_PAL_getCurrentTime() - *refusedAt_) >= kRecoveryMs;
}

bool AudioOutputWrapper::hasReachedClose_() const
{
    return fetched_ == streamEnd_;
}

void AudioOutputWrapper::endStreamIfOver_()
{
    // In this order: a source that is found inactive has made its last chunk available before.
    bool const over = hasReachedClose_() || (!isSourceActive_() && chunksAvailable_() == 0);
    if (!over || !isWriter_())
        return;
    streamEnd_ = kOpenEnd;
    if (writeState_ == WS_DISCARDING) {
        // The output was aborted when it refused, and has nothing to end.
        writeState_ = WS_WAIT_FOR_START_BURST;
        passDue_ = true;
        return;
    }

    logRawAudioEnd(logModule_);
    if (callOutput_([this] { return output_->endOfData(); }) != RC_OK)
        LOG_ERROR(logModule_, "requestChunksAndWrite(): customer endOfData notification failed.");
    int const available = chunksAvailable_();
    if (!isWriter_() || writeState_ != WS_READY)
        return;
    if (available > 0)
        passDue_ = true;
    if (available < std::max(startBurst_, 1)) {
        writeState_ = WS_WAIT_FOR_START_BURST;
        return;
    }
    LOG_INFO(logModule_, "requestChunksAndWrite(): received %d chunks while doing endOfData notification.", available);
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
    AudioSinkImpl::ReturnUnderWay const use(sink_(kSinkIndex));
    ScopedUnlock const unlock(consumerMutex_);
    AudioSinkImpl const& sink = sink_(kSinkIndex);
    if (sink.announceReturnAudioChunk(finished.chunk) != RC_OK)
        return failure("failed to return a pending chunk.");
    if (sink.announceSuccessorsAudioChunkConsumption(finished.timeStamp, finished.type) != RC_OK)
        return failure("failed to announce the consumption of a chunk.");
    return RC_OK;
}

} // namespace velora::audio
