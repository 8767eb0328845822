// Connecting, starting, stopping and aborting.
#include "audio/enhancement/SpeechSignalEnhancementModuleImpl.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedLock;
using common::unlocked;

namespace {

// For the calls that drop the whole stream: the abort from upstream and the loss of the sink.
constexpr sEntryRules kTearDown{RC_ERROR, eBadIndexText::NamesCheck, &common::logging::kTraceCall};

} // namespace

// The upstream's calls

bool SpeechSignalEnhancementModuleImpl::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kPlain);
    if (!entry)
        return false;

    LOG_INFO(logModule_, "requestAudioFormatSupported() started");
    // The chunk length is not compared, because the assembler cuts chunks of any length into
    // frames.
    return format.getSampleType() == AudioFormat::SAMPLES_PCM16 && format.getFrequency() == core_.sampleRate() &&
           format.getChannelCount() == core_.inChannels();
}

ResultCode SpeechSignalEnhancementModuleImpl::announceSourceConnected(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kTraced);
    if (!entry)
        return entry.result();

    {
        ScopedLock const lock(processorMutex_);
        inputLeft_ = false;
        if (!adaptOnConnect_)
            return entry.finish(RC_OK);
        // Without this wait, `endReset_` on the other thread would overwrite the new state with
        // PS_IDLE.
        awaitEndOfReset_();
        processingState_ = PS_ADAPTING;
    }
    // Called after the lock's scope has ended, as the upstream may answer with
    // announceChunksAvailable(), which takes the same mutex.
    return entry.finish(upstream_().requestStartGeneratingData());
}

ResultCode SpeechSignalEnhancementModuleImpl::announceSourceDisconnected(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kTraced);
    if (!entry)
        return entry.result();
    ResultCode const rc = adaptOnConnect_ ? upstream_().requestStopGeneratingData() : RC_OK;

    ScopedLock const lock(processorMutex_);
    awaitEndOfReset_();
    // From here until the next connect, `takeAnnouncement_` will not start a stream.
    inputLeft_ = true;
    beginReset_();
    returnPendingChunk_(__func__);
    // Failures from here on are logged and the clean-up goes on; the caller gets the upstream's
    // answer to the stop request.
    if (int const error = core_.reset(); error != qve_Ok)
        LOG_ERROR(logModule_, "announceSourceDisconnected(): qveReset failed with error=%d. resuming.", error);

    assembler_.clear();
    droppedSamples_ = 0;
    // The source has left, so the queued consumptions are discarded here, where an abort would
    // report them.
    consumptions_.clear();
    if (timeStampMapper_->reset() != RC_OK)
        LOG_ERROR(logModule_, "announceSourceDisconnected(): failed to reset the time stamp mapper. resuming.");
    endReset_();
    return entry.finish(rc);
}

ResultCode SpeechSignalEnhancementModuleImpl::announceChunksAvailable(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kPlain);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    if (processingState_ != PS_RESETTING)
        return takeAnnouncement_();
    // Only noted for now: `requestAbortProcessing` makes up for it once its reset is over, so the
    // announcement is not lost.
    announcedDuringReset_ = true;
    return RC_OK;
}

ResultCode SpeechSignalEnhancementModuleImpl::takeAnnouncement_()
{
    // A pass on another thread may have taken the announced chunk and ended the stream. Its output must not be dumped.
    // Without a consumer the input waits upstream: output made from it now would stay in the pool after the input has
    // gone, and the stamp mapper forgets that input, so the next start could not account for the output it dumps.
    if (processingState_ == PS_IDLE && !inputLeft_ && downstream_().requestIsConnected() && !hasInputEnded_()) {
        // The dump queues consumptions, so the report has to follow it. Staged samples belong to
        // the time before this start and must not open its first frame.
        dumpUnrequestedOutput_("announceChunksAvailable");
        dropStagedInput_();
        processingState_ = PS_STARTED;
        reportConsumptions_();
    }
    return requestChunksAndProcess_();
}

ResultCode SpeechSignalEnhancementModuleImpl::announceSourceClosed(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kTraced);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // The end of the source is treated as one more pass over the input; the state is not changed
    // here.
    return entry.finish(requestChunksAndProcess_());
}

ResultCode SpeechSignalEnhancementModuleImpl::requestAbortProcessing(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex, kTearDown);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // An abort that arrives during a reset, for instance while the mutex is released for the
    // downstream call below, has nothing left to do and succeeds.
    if (processingState_ == PS_RESETTING)
        return entry.finish(RC_OK);
    // The state must change before the mutex is released below, so that announcements arriving
    // meanwhile are put off instead of processed.
    beginReset_();

    // Downstream goes first: it hands our chunks back while it aborts.
    LOG_IF_FAILED(logModule_, unlocked(processorMutex_, [this] { return downstream_().requestAbortProcessing(); }),
                  "requestAbortProcessing(): requestAbortProcessing() failed with result=%s.");
    returnPendingChunk_(__func__);
    ResultCode rc = dropStream_(__func__, "Check sinks abort behaviour");
    if (rc == RC_OK)
        rc = reportAbortedInput_(__func__);

    // The reset has to end before the noted announcement is taken up, because that starts a stream
    // only from PS_IDLE. Its result is not returned; the caller learns how the abort went.
    endReset_();
    if (announcedDuringReset_)
        takeAnnouncement_();
    return entry.finish(rc);
}

// The downstream's calls

bool SpeechSignalEnhancementModuleImpl::requestIsActive(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPlain);
    if (!entry)
        return false;

    ScopedLock const lock(processorMutex_);
    // Does not wait for a reset: PS_RESETTING is not a producing state, so the answer is false
    // meanwhile.
    return isProducing_();
}

ResultCode SpeechSignalEnhancementModuleImpl::requestStartGeneratingData(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kTraced);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    awaitEndOfReset_();
    // Measured after the wait, which may change the state, and before the dump, which makes room
    // and would hide the stall.
    bool const wasStalled = isProducing_() && !canTakeFrame_();
    dumpUnrequestedOutput_(__func__);
    // The upstream has been generating since it connected, so it is not asked again, and the
    // staged samples stay. No pass is owed either: PS_ADAPTING does not count as producing, so
    // `wasStalled` is false.
    if (processingState_ == PS_ADAPTING) {
        processingState_ = PS_ADAPTING_STARTED;
        reportConsumptions_();
        return entry.finish(RC_OK);
    }

    if (processingState_ == PS_IDLE)
        processingState_ = PS_STARTED;
    dropStagedInput_();
    reportConsumptions_();
    ResultCode const rc = unlocked(processorMutex_, [this] { return upstream_().requestStartGeneratingData(); });

    // The dump made room, and input that has been waiting for it will not be announced again.
    if (wasStalled)
        requestChunksAndProcess_();
    return entry.finish(rc);
}

ResultCode SpeechSignalEnhancementModuleImpl::requestStopGeneratingData(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kTraced);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // Outside of adaptation the stop is simply passed on upstream, and the state is left as it is.
    if (processingState_ != PS_ADAPTING_STARTED)
        return entry.finish(unlocked(processorMutex_, [this] { return upstream_().requestStopGeneratingData(); }));

    bool const wasStalled = !canTakeFrame_();
    // During adaptation the upstream is not stopped: the engine keeps adapting to the input, and
    // only the sink is told that the stream has ended. The state changes first, so a sink that
    // asks from within that call already finds the module inactive.
    processingState_ = PS_ADAPTING;
    ResultCode const rc = unlocked(processorMutex_, [this] { return downstream_().announceSourceClosed(); });
    if (wasStalled)
        requestChunksAndProcess_();
    return entry.finish(rc);
}

ResultCode SpeechSignalEnhancementModuleImpl::announceSinkDisconnected(int sourceIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sourceIndex, kTearDown);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    bool const wasStalled = !canTakeFrame_();
    // PS_STARTED falls back to PS_IDLE and PS_ADAPTING_STARTED to PS_ADAPTING, so adaptation
    // outlives the sink.
    if (isProducing_())
        processingState_ = processingState_ == PS_STARTED ? PS_IDLE : PS_ADAPTING;

    ResultCode rc = dropStream_(__func__, "Check sink");
    reportFailure(rc, returnPendingChunk_(__func__));
    // After a failure the queue is emptied, so that its entries do not turn up in the report of a
    // later stream.
    if (rc == RC_OK)
        rc = reportAbortedInput_(__func__);
    else
        consumptions_.clear();
    // Dropping the stream emptied the pool, so input that was held up for lack of room gets its
    // pass now.
    if (wasStalled)
        requestChunksAndProcess_();
    return entry.finish(rc);
}

bool SpeechSignalEnhancementModuleImpl::isProducing_() const
{
    return processingState_ == PS_STARTED || processingState_ == PS_ADAPTING_STARTED;
}

// Dropping audio

void SpeechSignalEnhancementModuleImpl::dumpUnrequestedOutput_(char const* operation)
{
    int count = 0;
    outputChunkBuffer_->cleanUpBuffer(AudioChunkImpl::CHUNK_FILLED, count);
    if (count == 0)
        return;

    LOG_WARNING(logModule_, "%s(): The sink did not request %d announced chunks, they were dumped.", operation, count);
    // The mapper turns the dumped output chunks into the time stamps of the input behind them,
    // which are queued as aborted. Nothing is reported yet; the callers do that once they have set
    // the new state.
    if (timeStampMapper_->removeGeneratedPackages(count, mappedTimeStamps_) != RC_OK ||
        queueConsumptions_(IAudioSource::CT_ABORTED) != RC_OK)
        LOG_ERROR(logModule_, "%s(): failed to remove data for %d chunks from the time stamp mapper. resuming.",
                  operation, count);
}

void SpeechSignalEnhancementModuleImpl::dropStagedInput_()
{
    // Adds up, per channel: dropping 100 samples and later 60 leaves 160. Only a full drop or a
    // disconnect sets the sum back to 0.
    droppedSamples_ += assembler_.clear();
}

/// Empties the staging buffer and the pool, and queues every input chunk that is not yet reported as aborted.
ResultCode SpeechSignalEnhancementModuleImpl::dropStream_(char const* operation, char const* advice)
{
    // The sample count that `clear` returns is ignored, because the abort below covers all input
    // and the sum starts afresh.
    assembler_.clear();
    droppedSamples_ = 0;
    ResultCode rc = timeStampMapper_->signalAbort(mappedTimeStamps_);
    if (rc == RC_OK)
        rc = queueConsumptions_(IAudioSource::CT_ABORTED);
    LOG_IF_FAILED(logModule_, rc, "%s(): TimeStampMapper:signalAbort() failed with result=%s.", operation);

    // Even after that failure: chunks that are out will not come back, and the pool would stay short of them.
    int onTour = 0;
    RETURN_IF_FAILED(logModule_, outputChunkBuffer_->resetBuffer(onTour),
                     "%s(): ChunkBufferQueue::resetBuffer() failed with result=%s.", operation);
    // Missing chunks are an error in the log only; the result is still that of the mapper and the
    // queue.
    if (onTour > 0)
        LOG_ERROR(logModule_, "%s(): There are %d chunks not returned by the sink, dumping those. %s !!!", operation,
                  onTour, advice);
    return rc;
}

ResultCode SpeechSignalEnhancementModuleImpl::reportAbortedInput_(char const* operation)
{
    RETURN_IF_FAILED(logModule_, reportConsumptions_(),
                     "%s(): announceSuccessorsAudioChunkConsumption() failed with result=%s.", operation);
    return RC_OK;
}

// The gate

void SpeechSignalEnhancementModuleImpl::beginReset_()
{
    // The caller holds `processorMutex_`. The gate stays shut even while that mutex is released
    // for calls to neighbours, and the thread is remembered so that its own nested calls do not
    // wait for themselves.
    resetGate_.lock();
    processingState_ = PS_RESETTING;
    resettingThread_ = Vantrel_PAL_ThreadGetCurrentID();
    announcedDuringReset_ = false;
}

void SpeechSignalEnhancementModuleImpl::endReset_()
{
    // Whatever the state was before the reset, the module is idle after it.
    processingState_ = PS_IDLE;
    resetGate_.unlock();
}

void SpeechSignalEnhancementModuleImpl::awaitEndOfReset_()
{
    // The mutex is released during the wait because the resetting thread needs it to finish. The
    // state is tested again afterwards, as another reset may have begun before this thread got the
    // mutex back.
    while (processingState_ == PS_RESETTING && resettingThread_ != Vantrel_PAL_ThreadGetCurrentID())
        unlocked(processorMutex_, [this] { return resetGate_.wait(); });
}

} // namespace velora::audio
