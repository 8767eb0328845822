// The converter module's passes: input in, output out, and the end of the stream.
#include "audio/resampling/SampleRateConverterImpl.h"

#include "common/logging/Log.h"

namespace velora::audio {

using namespace common::logging;
using common::ScopedUnlock;

char const* SampleRateConverterImpl::toStr(StreamState state)
{
    if (state == STREAM_STATE_IDLE)
        return "STREAM_STATE_IDLE";
    return state == STREAM_STATE_ACTIVE ? "STREAM_STATE_ACTIVE" : "STREAM_STATE_PROCESSING";
}

// Runs passes with the mutex held on entry and on return. A pass releases it around calls to the
// neighbours, so another call can get in here meanwhile; passState_ is shared by these calls, and
// the loop uses it to decide whether to go on.
ResultCode SampleRateConverterImpl::process_()
{
    LogScopeBlock const trace(logModule_, __func__, kTraceChunk);
    ResultCode rc = RC_OK;
    for (PassLoop loop(passState_); loop.next();) {
        // Checked for each pass, because the one before may have ended the stream. After
        // endStream_() a waiting next stream has left the state active and goes on here, while an
        // idle state stops the loop.
        if (streamState_ != STREAM_STATE_ACTIVE) {
            LOG_AT(logModule_, LL_PLATFORM, "process_(): invalid stream state \"%s\" to process.", toStr(streamState_));
            break;
        }
        // Gate, thread and state change under one hold of the mutex. An abort from another thread
        // then finds the gate closed and waits, and one from this thread recognises itself by
        // processThread_.
        processCondition_.lock();
        processThread_ = Vantrel_PAL_ThreadGetCurrentID();
        streamState_ = STREAM_STATE_PROCESSING;

        reportFailure(rc, runPass_());

        // Only an untouched state is set back. If endStream_() has made it idle, or an abort has
        // changed it, writing active here would revive a finished stream.
        if (streamState_ == STREAM_STATE_PROCESSING)
            streamState_ = STREAM_STATE_ACTIVE;
        // A thread left over here would make a later abort on the same thread skip its wait for a
        // pass run by another.
        processThread_.reset();
        processCondition_.unlock();
    }
    return rc;
}

/// An abort or a disconnection that comes while the mutex is released ends the pass by changing the state.
ResultCode SampleRateConverterImpl::runPass_()
{
    sPassOutcome outcome;
    ResultCode rc = convert_(outcome);
    // One announcement covers all chunks of the pass, and it is made even if convert_() failed
    // after producing some.
    if (outcome.produced && streamState_ == STREAM_STATE_PROCESSING) {
        // The consumer may fetch and return chunks from within this call, and those callbacks take
        // the mutex themselves.
        ScopedUnlock const unlock(processorMutex_);
        ResultCode const announced = source_(0).announceChunksAvailable();
        LOG_IF_FAILED(logModule_, announced, "process_(): announceChunksAvailable() failed with result=%s.");
        reportFailure(rc, announced);
    }
    // Tested again because the announcement may have let an abort in, which settles the remaining
    // input itself.
    if (outcome.endOfStream && streamState_ == STREAM_STATE_PROCESSING)
        reportFailure(rc, endStream_());
    return rc;
}

ResultCode SampleRateConverterImpl::convert_(sPassOutcome& outcome)
{
    ResultCode rc = RC_OK;
    // `produced` stays true once a chunk has succeeded, even if a later one fails.
    auto const produce = [&](int frames) ZQ_REQUIRES(processorMutex_) {
        rc = produceChunk_(frames);
        outcome.produced = outcome.produced || rc == RC_OK;
    };

    // The state can change while fetchChunk_() has released the mutex. If the free chunks run out,
    // sourceClosed_ stays set, and the pass that follows a returned chunk carries on from there.
    while (rc == RC_OK && streamState_ == STREAM_STATE_PROCESSING && outputChunkBuffer_->hasEmptyChunks() > 0) {
        // Output goes before new input. With chunks of 160 frames and 400 available, two chunks
        // are made before the remaining 80 lead to a fetch.
        int const available = sampleRateConverterCore_->getNumResultingSamples();
        if (available >= settings_.samplesPerChannel) {
            produce(settings_.samplesPerChannel);
        } else if (sink_(0).requestIsLending() && sink_(0).requestChunksAvailable() > 0) {
            rc = fetchChunk_();
        } else {
            // The stream ends even if its last, shorter chunk fails: nothing would trigger another try.
            outcome.endOfStream = std::exchange(sourceClosed_, false);
            // With 50 frames left of a 160-frame chunk, the last chunk holds 50. With none left,
            // the stream ends without another chunk.
            if (outcome.endOfStream && available > 0)
                produce(available);
            // The input has just been found used up, so an earlier note is settled. One that
            // arrives after this, while the pass has released the mutex, makes endStream_() go on
            // with the next stream.
            nextStreamWaits_ = false;
            break;
        }
    }
    return rc;
}

ResultCode SampleRateConverterImpl::fetchChunk_()
{
    // Declared ahead of the unlock below, so it ends only after the chunk has gone back and the
    // mutex is held again.
    AudioSinkImpl::ReturnUnderWay const returning(sink_(0));
    IAudioChunk const* chunk = nullptr;
    ResultCode const fetched = sink_(0).requestAudioChunk(chunk);

    // A disconnection under way refuses every fetch, and the chunks go back with it; the pass ends at its check.
    if (fetched != RC_OK && !sink_(0).requestIsLending())
        return RC_OK;
    RETURN_IF_FAILED(logModule_, fetched, "process_(): requestAudioChunk() failed with result=%s.");
    if (chunk == nullptr)
        return RC_ERROR;
    // The result is kept and not returned at once, because the chunk has to go back to the
    // producer even if its data was refused.
    ResultCode const rc = insert_(*chunk);

    ScopedUnlock const unlock(processorMutex_);
    RETURN_IF_FAILED(logModule_, sink_(0).announceReturnAudioChunk(chunk),
                     "process_(): announceReturnAudioChunk() failed with result=%s.");
    return rc;
}

ResultCode SampleRateConverterImpl::insert_(IAudioChunk const& chunk)
{
    Array<short> samples;
    RETURN_IF_FAILED(logModule_, chunk.getAudioData(samples),
                     "process_(): IAudioChunk::pullAudioData() failed with result=%s.");
    RETURN_IF_FAILED(logModule_, sampleRateConverterCore_->insert(samples),
                     "process_(): ISampleRateConverterCore::insert() failed with result=%s.");

    // The samples are interleaved: 320 samples in two channels are 160 frames. The lower bound of
    // 1 prevents a division by zero.
    int const frames = samples.count() / std::max(inputFormat_.getChannelCount(), 1);
    bufferedFrames_ += frames;
    lastInputTimeStamp_ = chunk.getTimestamp();
    ResultCode const rc = timestampMapper_->setInputTimestamp(frames, lastInputTimeStamp_);
    if (rc == RC_OK)
        return RC_OK;

    // The frames are in the core. If the mapper did not know them, output made from them would be refused and lost.
    LOG_ERROR(logModule_, "process_(): TimeStampMapper::setInputTimestamp() failed with result=%s.", toString(rc));
    // The second try registers the same number of frames without a time, so only the stamp is
    // lost. The member is cleared too, because dropOutput_() may register these frames again.
    lastInputTimeStamp_ = kNoTimeStamp;
    return timestampMapper_->setInputTimestamp(frames, kNoTimeStamp);
}

ResultCode SampleRateConverterImpl::produceChunk_(int frames)
{
    AudioChunkImpl* chunk = nullptr;
    RETURN_IF_FAILED(logModule_, outputChunkBuffer_->getEmptyChunk(chunk),
                     "process_(): ChunkBufferQueue::getEmptyChunk() failed with result=%s.");
    // If any step of the filling fails, the chunk returns to the pool, which would otherwise have
    // one chunk less for good.
    ResultCode const rc = fill_(*chunk, frames);
    if (rc != RC_OK)
        outputChunkBuffer_->returnChunk(chunk);
    return rc;
}

ResultCode SampleRateConverterImpl::fill_(AudioChunkImpl& chunk, int frames)
{
    Array<short> samples;
    RETURN_IF_FAILED(logModule_, chunk.pullAudioData(samples),
                     "process_(): AudioChunkImpl::pullAudioData() failed with result=%s.");
    // 160 frames in two channels need room for 320 values. The core gets the array by reference,
    // so its count is read again after the call.
    samples.resizeForOverwrite(frames * settings_.channelCount);

    int consumed = 0;
    RETURN_IF_FAILED(logModule_, sampleRateConverterCore_->process(samples, consumed),
                     "process_(): ISampleRateConverterCore::process() failed with result=%s.");
    if (samples.count() == 0)
        return LOG_FAILURE(logModule_,
                           "process_(): ISampleRateConverterCore::process() returned an empty audio data buffer.");
    if (consumed < 0)
        return LOG_FAILURE(
            logModule_,
            "process_(): ISampleRateConverterCore::process() returned invalid number of processed input samples.");
    // Subtracted before the steps that can still fail, because the core has used these frames up
    // in any case.
    bufferedFrames_ -= consumed;

    long long timeStamp = kNoTimeStamp;
    RETURN_IF_FAILED(logModule_, chunk.setAudioData(samples),
                     "process_(): AudioChunkImpl::setAudioData() failed with result=%s.");
    // The core can deliver output without using up input, for instance while its rest is flushed.
    // There are then no consumed frames to look up, and the mapper is asked in another way.
    RETURN_IF_FAILED(logModule_,
                     consumed > 0 ? timestampMapper_->getTimeStampForGeneratedData(consumed, timeStamp)
                                  : timestampMapper_->getTimeStampForDataWithoutInput(timeStamp),
                     "process_(): TimeStampMapper::getTimeStampForGeneratedData() failed with result=%s.");
    // Stamp and state are set before the chunk joins the filled ones, where the consumer can fetch
    // it.
    chunk.setTimestamp(timeStamp);
    chunk.setChunkState(AudioChunkImpl::CHUNK_FILLED);
    RETURN_IF_FAILED(logModule_, outputChunkBuffer_->returnFilledChunk(&chunk),
                     "process_(): ChunkBufferQueue::returnFilledChunk() failed with result=%s.");
    return RC_OK;
}

/// The next stream cannot touch the core before this is done, because its pass waits for ours.
ResultCode SampleRateConverterImpl::endStream_()
{
    // Settled before the mutex is released, so a start that comes during the announcement finds an
    // idle state and can activate it.
    streamState_ = nextStreamWaits_ ? STREAM_STATE_ACTIVE : STREAM_STATE_IDLE;
    common::unlocked(processorMutex_, [&] { return source_(0).announceSourceClosed(); });

    ResultCode rc = resetCore_("process_");
    // Collects the time stamps that are still open. They are reported as consumed and not as
    // aborted, because the stream came to its regular end.
    ResultCode const signalled = timestampMapper_->signalEndOfStream(completedInput_);
    LOG_IF_FAILED(logModule_, signalled, "process_(): TimeStampMapper::signalEndOfStream() failed with result=%s.");
    reportFailure(rc, signalled);
    reportFailure(rc, reportUpstream_("process_", IAudioSource::CT_CONSUMED));
    return rc;
}

} // namespace velora::audio
