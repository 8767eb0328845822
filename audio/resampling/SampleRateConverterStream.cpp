// The converter module's callbacks while a stream runs.
#include "audio/resampling/SampleRateConverterImpl.h"

#include "common/logging/Log.h"

#include <algorithm>

namespace velora::audio {

using common::ScopedLock;
using common::ScopedUnlock;

// The producer's side

ResultCode SampleRateConverterImpl::announceChunksAvailable(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kPerChunk);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);

    // Without a consumer the input waits upstream. Output made from it now would be dumped by the next start, which
    // may come after the input has gone.
    if (!source_(0).requestIsConnected())
        return RC_OK;

    // During an abort this only leaves a note. To wait here could block a thread that the abort is waiting for.
    sourceClosed_ = false;
    // In the middle of an abort the state stays as it is, so process_() runs no pass.
    // requestAbortProcessing() makes up for it when it finds the note.
    activate_();
    RETURN_IF_FAILED(logModule_, process_(), "announceChunksAvailable(): process_() failed with result=%s.");
    return RC_OK;
}

ResultCode SampleRateConverterImpl::announceSourceClosed(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kPerStream);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // Without a running stream there is nothing to flush, and the consumer hears nothing.
    if (streamState_ == STREAM_STATE_IDLE)
        return entry.finish(RC_OK);
    // This is only a request. convert_() acts on it once the input is used up, which may have to
    // wait until the consumer returns a chunk.
    sourceClosed_ = true;
    RETURN_IF_FAILED(logModule_, entry.finish(process_()), "announceSourceClosed(): process_() failed with result=%s.");
    return RC_OK;
}

ResultCode SampleRateConverterImpl::requestAbortProcessing(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kPerStream);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // A second abort does not wait for the first one to finish.
    if (streamState_ == STREAM_STATE_ABORTING) {
        LOG_INFO(logModule_, "requestAbortProcessing(): abort already running.");
        return entry.finish(RC_OK);
    }
    // Closed and signed before abort_() releases the mutex, so that waitForAbort_() on other
    // threads waits and on this thread does not.
    abortCondition_.lock();
    abortThread_ = Vantrel_PAL_ThreadGetCurrentID();
    streamState_ = STREAM_STATE_ABORTING;
    // Older notes belong to the stream being aborted. Whatever is noted from here on concerns the
    // next one.
    sourceClosed_ = nextStreamWaits_ = false;

    ResultCode const rc = abort_();

    // An end that arrived during the abort counts only if a next stream was noted too. A close
    // alone leaves the module idle; new data followed by a close leaves it active with the end
    // still to be flushed.
    sourceClosed_ = sourceClosed_ && nextStreamWaits_;
    streamState_ = nextStreamWaits_ ? STREAM_STATE_ACTIVE : STREAM_STATE_IDLE;
    abortThread_.reset();
    abortCondition_.unlock();
    // The callback that left the note found the state aborting and ran no pass, so the pass is run
    // here. Its failure is only logged, and the caller gets the result of the abort.
    if (nextStreamWaits_)
        LOG_IF_FAILED(logModule_, process_(), "requestAbortProcessing(): process_() failed with result=%s.");
    return entry.finish(rc);
}

ResultCode SampleRateConverterImpl::abort_()
{
    // Read while the mutex is still held. abortThread_ is set by now, so an empty processThread_
    // never counts as equal. A thread inside the pass must not wait below, because it would wait
    // for itself.
    bool const isInsidePass = processThread_ == abortThread_;
    {
        // The running pass needs the mutex to finish, and so does the consumer to hand chunks
        // back.
        ScopedUnlock const unlock(processorMutex_);
        if (!isInsidePass)
            processCondition_.wait();

        // Downstream goes first: it hands our chunks back while it aborts.
        LOG_IF_FAILED(logModule_, source_(0).requestAbortProcessing(),
                      "requestAbortProcessing(): requestAbortProcessing() failed with result=%s.");
    }
    // The reset comes before dropOutput_() because it sets the frame count to zero. In the other
    // order dropOutput_() would register the buffered frames with the mapper again, just before
    // the core loses them.
    ResultCode rc = resetCore_("requestAbortProcessing");
    reportFailure(rc, dropOutput_("requestAbortProcessing"));
    return rc;
}

ResultCode SampleRateConverterImpl::announceSourceDisconnected(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kPerStream);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    waitForAbort_();
    // waitForAbort_() also returns during an abort if this thread is the one aborting or running
    // the pass. The state is then left for the abort to settle.
    if (streamState_ != STREAM_STATE_ABORTING)
        streamState_ = STREAM_STATE_IDLE;
    sourceClosed_ = nextStreamWaits_ = false;

    // The mapper must not take the next producer's first frames for the ones that are dropped here.
    bool const dropsInput = bufferedFrames_ > 0;
    // The reset clears the frame count, which is why `dropsInput` is taken before it. Output
    // chunks that are already filled stay in the pool for the consumer.
    ResultCode const rc = resetCore_(__func__);
    if (dropsInput && timestampMapper_->signalEndOfStream(completedInput_) == RC_OK)
        reportUpstream_(__func__, IAudioSource::CT_ABORTED);
    return entry.finish(rc);
}

// The consumer's side

bool SampleRateConverterImpl::requestIsActive(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPerChunk);
    if (!entry)
        return false;
    ScopedLock const lock(processorMutex_);
    // An abort counts as inactive, even if a next stream has been noted meanwhile.
    return streamState_ == STREAM_STATE_ACTIVE || streamState_ == STREAM_STATE_PROCESSING;
}

ResultCode SampleRateConverterImpl::requestStartGeneratingData(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPerStream);
    // An entry can be admitted without being true. The module's own state is then left alone, but
    // the request still goes on to the producer.
    if (!entry.isAdmitted() || !instanceValid_)
        return entry.result();

    if (entry) {
        ScopedLock const lock(processorMutex_);
        waitForAbort_();
        // Dumping comes before activation, so chunks of an earlier stream do not mix with new
        // ones.
        bool const dumped = dumpUnrequested_();
        activate_();
        // The report releases the mutex, so it waits until the new state is set. Nothing in
        // between releases it, and completedInput_ still holds what the dump left there.
        if (dumped)
            reportUpstream_(__func__, IAudioSource::CT_ABORTED);
    }
    // Forwarded after the lock has ended, because the producer may answer from within this call
    // with announceChunksAvailable(), which takes the mutex.
    RETURN_IF_FAILED(logModule_, entry.finish(sink_(0).requestStartGeneratingData()),
                     "requestStartGeneratingData(): requestStartGeneratingData() failed with result=%s.");
    return RC_OK;
}

// Clears chunks that were filled and announced but never fetched. Chunks that the consumer still
// holds have another state and are not counted.
bool SampleRateConverterImpl::dumpUnrequested_()
{
    int dumped = 0;
    LOG_IF_FAILED(logModule_, outputChunkBuffer_->cleanUpBuffer(AudioChunkImpl::CHUNK_FILLED, dumped),
                  "requestStartGeneratingData(): ChunkBufferQueue::cleanUpBuffer() failed with result=%s.");
    if (dumped == 0)
        return false;
    LOG_WARNING(
        logModule_,
        "requestStartGeneratingData(): the sink hasn't requested %d announced audio chunks, they were dumped now.",
        dumped);
    // The mapper has to forget as many packages as chunks were dumped. After three dumped chunks,
    // three packages go; otherwise later consumption would be matched with output that nobody
    // received.
    LOG_IF_FAILED(logModule_, timestampMapper_->removeGeneratedPackages(dumped, completedInput_),
                  "requestStartGeneratingData(): TimeStampMapper::removeGeneratedPackages() failed with result=%s.");
    return true;
}

int SampleRateConverterImpl::requestChunksAvailable(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPerChunk);
    if (!entry)
        return 0;
    ScopedLock const lock(processorMutex_);

    // A consumer that has been aborted already would still be reading when the pool is reset.
    return streamState_ == STREAM_STATE_ABORTING ? 0 : outputChunkBuffer_->hasFilledChunks();
}

ResultCode SampleRateConverterImpl::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPerChunk);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    AudioChunkImpl* filled = nullptr;
    // The state is tested here as well, because a consumer can ask for a chunk on the strength of
    // a count it got before the abort began.
    if (streamState_ == STREAM_STATE_ABORTING || outputChunkBuffer_->getFilledChunk(filled) != RC_OK)
        return LOG_FAILURE(logModule_, "requestAudioChunk(): no audio chunks available.");
    chunk = filled;
    // The pool keeps the chunk and only lends it. takeBack_() relies on this state to accept it
    // again.
    return filled->setChunkState(AudioChunkImpl::CHUNK_ON_TOUR);
}

ResultCode SampleRateConverterImpl::announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPerChunk);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // The result is held back so that process_() runs in either case. A returned chunk is what
    // lets a pass go on that stopped for want of free ones. If process_() fails, its code is
    // returned in place of this one.
    ResultCode const rc = takeBack_(chunk);
    RETURN_IF_FAILED(logModule_, process_(), "announceReturnedAudioChunk(): process_() failed with result=%s.");
    return rc;
}

ResultCode SampleRateConverterImpl::takeBack_(IAudioChunk const* chunk)
{
    AudioChunkImpl* const own = outputChunkBuffer_->findChunk(chunk);
    // A chunk of the pool that is not lent out, such as one still marked filled, is refused. One
    // the pool does not know skips this test and leaves the verdict to returnChunk().
    if (own != nullptr && own->getChunkState() != AudioChunkImpl::CHUNK_ON_TOUR)
        return LOG_FAILURE(logModule_, "announceReturnedAudioChunk(): invalid audio chunk state=%d.",
                           own->getChunkState());
    RETURN_IF_FAILED(logModule_, outputChunkBuffer_->returnChunk(own),
                     "announceReturnedAudioChunk(): ChunkBufferQueue::returnChunk() failed with result=%s.");
    return RC_OK;
}

ResultCode SampleRateConverterImpl::announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                                            IAudioSource::eConsumptionType type)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPerChunk);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    int heard = 0;
    // The consumer reports a time of the output. The mapper turns it into the time stamps of the
    // input behind it, and `heard` says how many of them, from the front, were really played.
    RETURN_IF_FAILED(
        logModule_, timestampMapper_->getConsumptionTimeStamps(timeStamp, completedInput_, heard),
        "announceSuccessorsAudioChunkConsumption(): TimeStampMapper::getConsumptionTimeStamps() failed with result=%s.");
    return reportUpstream_(__func__, type, heard);
}

ResultCode SampleRateConverterImpl::announceSinkDisconnected(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPerStream);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // The core is not reset here, so its buffered input survives for the next consumer.
    ResultCode const rc = dropOutput_(__func__);
    // A running abort sets the state itself when it is done.
    if (streamState_ != STREAM_STATE_ABORTING)
        streamState_ = STREAM_STATE_IDLE;
    return entry.finish(rc);
}

// What both sides share

void SampleRateConverterImpl::activate_()
{
    // The note is left in the active state too, not only while a stream ends. convert_() removes
    // it once it has found the input used up.
    if (streamState_ == STREAM_STATE_IDLE)
        streamState_ = STREAM_STATE_ACTIVE;
    else
        nextStreamWaits_ = true;
}

void SampleRateConverterImpl::waitForAbort_()
{
    ThreadId const self = Vantrel_PAL_ThreadGetCurrentID();
    // Tested again after each wake-up, because a new abort can begin before this thread has the
    // mutex back. The aborting thread would wait for itself, and the thread in the pass would
    // block the abort that waits for that pass.
    while (streamState_ == STREAM_STATE_ABORTING && self != abortThread_ && self != processThread_) {
        ScopedUnlock const unlock(processorMutex_);
        abortCondition_.wait();
    }
}

ResultCode SampleRateConverterImpl::resetCore_(char const* operation)
{
    // The count goes to zero even if the reset fails. The mapper is not touched, so the caller has
    // to settle the time stamps of the dropped input.
    bufferedFrames_ = 0;
    RETURN_IF_FAILED(logModule_, sampleRateConverterCore_->reset(),
                     "%s(): ISampleRateConverterCore::reset() failed with result=%s.", operation);
    return RC_OK;
}

ResultCode SampleRateConverterImpl::dropOutput_(char const* operation)
{
    ResultCode rc = timestampMapper_->signalAbort(completedInput_);
    LOG_IF_FAILED(logModule_, rc, "%s(): TimeStampMapper:signalAbort() failed with result=%s.", operation);
    // That first stamp went upstream as aborted when an earlier consumer left, and must not be
    // reported twice. The flag is then set anew for the package registered below: 120 buffered
    // frames, for example, become one package carrying the last input time.
    if (oldestInputReported_)
        completedInput_.erase(0, 1);

    // The mapper has forgotten the input that stays in the core, but needs it to stamp the next consumer's chunks.
    oldestInputReported_ =
        bufferedFrames_ > 0 && timestampMapper_->setInputTimestamp(bufferedFrames_, lastInputTimeStamp_) == RC_OK;

    int onTour = 0;
    // This takes back even chunks that the consumer still holds, and counts them in `onTour`.
    RETURN_IF_FAILED(logModule_, outputChunkBuffer_->resetBuffer(onTour),
                     "%s(): ChunkBufferQueue::resetBuffer() failed with result=%s.", operation);
    if (onTour > 0)
        LOG_ERROR(logModule_, "%s(): %d audio chunks were not returned by the connected sink.", operation, onTour);
    // reportUpstream_() would be wrong here: the flag already speaks of the newly registered
    // package, so it would leave out a stamp from a list to which that package does not belong.
    reportFailure(rc, reportAll_(operation, IAudioSource::CT_ABORTED));
    return rc;
}

ResultCode SampleRateConverterImpl::reportUpstream_(char const* operation, IAudioSource::eConsumptionType type,
                                                    int heard)
{
    // With stamps 100, 200 and 300, two of them heard and the flag set, 100 is left out and
    // `heard` drops to 1, so 200 goes up with `type` and 300 as aborted. The count is tested
    // first, so an empty list does not use up the flag.
    if (completedInput_.count() > 0 && std::exchange(oldestInputReported_, false)) {
        completedInput_.erase(0, 1);
        heard = std::max(heard - 1, 0);
    }
    return reportAll_(operation, type, heard);
}

ResultCode SampleRateConverterImpl::reportAll_(char const* operation, IAudioSource::eConsumptionType type, int heard)
{
    // Taken out while the mutex is released, and put back so that its room serves the next report.
    AudioSinkImpl::ReturnUnderWay const returning(sink_(0));
    // Other callbacks may fill the member while the mutex is released, so the loop works on a list
    // of its own.
    Array<long long> timeStamps = std::move(completedInput_);
    ResultCode rc = RC_OK;
    // The first failure ends the loop, and the stamps after it are not reported.
    for (int index = 0; index < timeStamps.count() && rc == RC_OK; ++index) {
        // Released for each call on its own, since the producer may call back into the module from
        // there.
        ScopedUnlock const unlock(processorMutex_);
        rc = sink_(0).announceSuccessorsAudioChunkConsumption(timeStamps[index],
                                                              index < heard ? type : IAudioSource::CT_ABORTED);
    }
    completedInput_ = std::move(timeStamps);
    LOG_IF_FAILED(logModule_, rc, "%s(): announceSuccessorsAudioChunkConsumption() failed with result=%s.", operation);
    return rc;
}

} // namespace velora::audio
