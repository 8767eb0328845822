// The distributor's pass, and its abort.
#include "audio/processing/AudioStreamDistributorImpl.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedUnlock;
using common::unlocked;

bool AudioStreamDistributorImpl::isServed_(int index) const
{
    sStreamSrcBuf const& output = outputStreams_[index];
    return output.started && output.active && source_(index).requestIsConnected();
}

bool AudioStreamDistributorImpl::hasRoom_() const
{
    return outputStreams_[masterOutputIndex_].bufferQueue.emptyCount() > 0;
}

ResultCode AudioStreamDistributorImpl::process_(IAudioChunk const& chunk)
{
    // Data without an active master begins a stream for every output that is started. A slave that has not started
    // since its last stream ended sits out the one that the master's own start begins.
    if (!outputStreams_[masterOutputIndex_].active) {
        for (int index = 0; index < numSources_; ++index)
            outputStreams_[index].active |= outputStreams_[index].started;
    }
    distributing_ = true;
    ResultCode rc = distribute_(chunk);
    if (unlocked(processorMutex_, [&] { return sink_(kInput).announceReturnAudioChunk(&chunk); }) != RC_OK)
        rc = LOG_FAILURE(logModule_, "process(): announceReturnAudioChunk() failed for sink %i.", kInput);
    reportFailure(rc, announceNews_());
    distributing_ = false;

    // A pass lasts as long as the input keeps up, and a consumer that has stopped waits for the end of its stream.
    for (int index = 0; index < numSources_; ++index) {
        sStreamSrcBuf& output = outputStreams_[index];
        if (std::exchange(output.closePending, false)) {
            output.active = false;
            output.news = eNews::Closed;
        }
    }
    announceNews_();
    return rc;
}

ResultCode AudioStreamDistributorImpl::distribute_(IAudioChunk const& chunk)
{
    Array<short> samples;
    if (readSamples_(chunk, samples) != RC_OK)
        return RC_ERROR;

    int const frames = samples.count() / inputChannelCount_;
    for (int index = 0; index < numSources_; ++index) {
        sStreamSrcBuf& output = outputStreams_[index];
        if (!isServed_(index))
            continue;
        if (output.bufferQueue.emptyCount() == 0) {
            LOG_INFO(logModule_,
                     "process(): slave-output buffer for sink %i is full, will send announceFramesDropped().", index);
            output.news = eNews::Dropped;
        } else if (output.bufferQueue.fill(samples.data(), frames, output.channels) == RC_OK) {
            output.news = eNews::Filled;
        } else {
            return LOG_FAILURE(logModule_, "process(): internal error when handling chunk for sink %i.", index);
        }
    }
    return RC_OK;
}

ResultCode AudioStreamDistributorImpl::announceNews_()
{
    ResultCode rc = RC_OK;
    for (int index = 0; index < numSources_; ++index) {
        AudioSourceImpl const& source = source_(index);
        eNews const news = std::exchange(outputStreams_[index].news, eNews::None);
        if (news == eNews::None || !source.requestIsConnected())
            continue;

        ScopedUnlock const unlock(processorMutex_);
        if (news == eNews::Filled && source.announceChunksAvailable() != RC_OK)
            rc = LOG_FAILURE(logModule_, "process(): announceChunksAvailable() failed for source %i.", index);
        else if (news == eNews::Dropped && source.announceFramesDropped() != RC_OK)
            rc = LOG_FAILURE(logModule_, "process(): announceFramesDropped() failed for source %i.", index);
        else if (news == eNews::Closed)
            source.announceSourceClosed();
    }
    return rc;
}

void AudioStreamDistributorImpl::finishPass_()
{
    if (!outputStreams_[masterOutputIndex_].active || !inputHasEnded_())
        return;
    for (int index = 0; index < numSources_; ++index) {
        if (std::exchange(outputStreams_[index].active, false))
            outputStreams_[index].news = eNews::Closed;
    }
    announceNews_();
}

// Abort

ResultCode AudioStreamDistributorImpl::abort_()
{
    if (!beginAbort_()) {
        LOG_INFO(logModule_, "requestAbortProcessing(): abort already running.");
        return RC_OK;
    }
    for (int index = 0; index < numSources_; ++index) {
        // A master that has been stopped is active until its close, and gets the abort in place of that.
        sStreamSrcBuf& output = outputStreams_[index];
        bool const wasActive = std::exchange(output.active, false);
        output.abortDue = (output.started || wasActive) && source_(index).requestIsConnected();
    }

    // The consumers go first: they hand our chunks back while they abort.
    ResultCode rc = RC_OK;
    for (int index = 0; index < numSources_; ++index) {
        if (outputStreams_[index].abortDue)
            reportFailure(rc, unlocked(processorMutex_, [&] { return abortConsumer_(index); }));
    }
    for (int index = 0; index < numSources_; ++index) {
        if (outputStreams_[index].bufferQueue.isPrepared())
            reportFailure(rc, resetOnAbort_(index));
    }
    endAbort_();
    return rc;
}

ResultCode AudioStreamDistributorImpl::abortConsumer_(int index) const
{
    if (source_(index).requestAbortProcessing() == RC_OK)
        return RC_OK;
    if (index == masterOutputIndex_)
        return LOG_FAILURE(logModule_, "requestAbortProcessing(%i): failed on master output.", index);
    LOG_WARNING(logModule_, "requestAbortProcessing(): failed on slave output %i, returning silently.", index);
    return RC_OK;
}

ResultCode AudioStreamDistributorImpl::resetOnAbort_(int index)
{
    DistributorPool& pool = outputStreams_[index].bufferQueue;
    int unreported = 0;
    if (index == masterOutputIndex_ && pool.dropFilled(unreported) != RC_OK)
        LOG_ERROR(logModule_, "requestAbortProcessing(): Error when cleaning the buffer for source %i", index);
    if (index == masterOutputIndex_)
        unreported += masterReports_.forget();

    int onTour = 0;
    if (pool.writeOff(onTour) == RC_OK)
        LOG_INFO(logModule_,
                 "requestAbortProcessing(): output audio chunk queue[%d] reset (reset of CHUNK_FILLED and "
                 "CHUNK_ON_TOUR chunks) ==> %d available empty chunks.",
                 index, pool.emptyCount());
    else
        LOG_ERROR(logModule_, "requestAbortProcessing(): Error when resetting buffer for source %i", index);
    if (onTour > 0)
        LOG_ERROR(logModule_,
                  "requestAbortProcessing(): There are %d chunks not returned by sink %d, dumping those. Check sinks "
                  "abort behaviour !!!",
                  onTour, index);

    return reportDumped_("requestAbortProcessing", unreported);
}

ResultCode AudioStreamDistributorImpl::reportDumped_(char const* operation, int count)
{
    // The master's consumer never saw these, and the producer expects one report for each chunk.
    if (count <= 0)
        return RC_OK;
    AudioSinkImpl::ReturnUnderWay const returning(sink_(kInput));
    ScopedUnlock const unlock(processorMutex_);
    ResultCode rc = RC_OK;
    for (; count > 0; --count) {
        if (ResultCode const reported =
                sink_(kInput).announceSuccessorsAudioChunkConsumption(kNoTimeStamp, IAudioSource::CT_ABORTED);
            reported != RC_OK)
            rc = LOG_FAILURE(logModule_, "%s(): announceSuccessorsAudioChunkConsumption() failed with result=%s.",
                             operation, toString(reported));
    }
    return rc;
}

} // namespace velora::audio
