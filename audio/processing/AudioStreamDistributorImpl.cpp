// What the producer and the consumers ask of the distributor.
#include "audio/processing/AudioStreamDistributorImpl.h"

#include "common/logging/Log.h"

namespace velora::audio {
namespace {

/// Runs a callback's body between the traces of its entry and exit.
template <class Body>
auto traced(common::logging::ILogModule const& log, char const* operation, int index, Body body)
{
    LOG_INFO(log, "%s(): [index=%d] ->", operation, index);
    auto const result = body();
    if constexpr (std::is_same_v<decltype(body()), bool>)
        LOG_INFO(log, "%s(): [index=%d] <- (retVal=%s)", operation, index, result ? "true" : "false");
    else
        LOG_INFO(log, "%s(): [index=%d] <- (rc=%s)", operation, index, toString(result));
    return result;
}

} // namespace

using common::ScopedLock;
using common::unlocked;

// The producer's side

ResultCode AudioStreamDistributorImpl::requestDesiredAudioFormat(int sinkIndex, AudioFormat& format)
{
    return traced(logModule_, __func__, sinkIndex,
                  [&] { return PullingProcessor::requestDesiredAudioFormat(sinkIndex, format); });
}

bool AudioStreamDistributorImpl::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    return traced(logModule_, __func__, sinkIndex, [&] {
        if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
            return false;
        bool const supported = format.getChannelCount() == inputChannelCount_;
        if (!supported)
            LOG_ERROR(logModule_,
                      "requestAudioFormatSupported(%i): incompatible audio format. channel count doesn't match "
                      "(incoming:%i, configured:%i) ",
                      sinkIndex, format.getChannelCount(), inputChannelCount_);
        return supported;
    });
}

ResultCode AudioStreamDistributorImpl::announceSourceConnected(int sinkIndex)
{
    return traced(logModule_, __func__, sinkIndex, [&] {
        AudioFormat format;
        if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK || readInputFormat_(format) != RC_OK)
            return RC_ERROR;
        return initOnConnect_(sinkIndex, format);
    });
}

ResultCode AudioStreamDistributorImpl::announceSourceDisconnected(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    closeInput_();
    masterReports_.forget();

    // A consumer that stays would wait for ever for the end of its stream.
    for (int index = 0; index < numSources_; ++index) {
        if (std::exchange(outputStreams_[index].active, false))
            outputStreams_[index].news = eNews::Closed;
    }
    announceNews_();
    return unlocked(processorMutex_, [&] { return PullingProcessor::announceSourceDisconnected(sinkIndex); });
}

ResultCode AudioStreamDistributorImpl::announceChunksAvailable(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    return processInput_();
}

ResultCode AudioStreamDistributorImpl::announceSourceClosed(int sinkIndex)
{
    return traced(logModule_, __func__, sinkIndex, [&] {
        if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
            return RC_ERROR;
        ScopedLock const lock(processorMutex_);
        processInput_();
        return RC_OK;
    });
}

ResultCode AudioStreamDistributorImpl::processInput_()
{
    if (!outputStreams_[masterOutputIndex_].bufferQueue.isPrepared())
        return LOG_FAILURE(logModule_, "process(): internal error, buffer queue not initialized.");
    return processAnnouncement_();
}

ResultCode AudioStreamDistributorImpl::requestAbortProcessing(int sinkIndex)
{
    return traced(logModule_, __func__, sinkIndex, [&] {
        if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
            return RC_ERROR;
        ScopedLock const lock(processorMutex_);
        return abort_();
    });
}

// The consumers' side

ResultCode AudioStreamDistributorImpl::announceSinkDisconnected(int sourceIndex)
{
    return traced(logModule_, __func__, sourceIndex, [&] {
        RETURN_IF_FAILED(logModule_, checkInstanceAndSourceIndex(sourceIndex),
                         "announceSinkDisconnected(): checkInstanceAndSourceIndex() failed with result=%s.");

        // The consumer may still be reading a chunk, inside an announcement on another thread.
        source_(sourceIndex).waitForCalls();

        ScopedLock const lock(processorMutex_);
        forgetConsumer_(sourceIndex);
        ResultCode rc = RC_OK;
        for (int index = 0; index < numSources_; ++index) {
            if (index == sourceIndex || sourceIndex == masterOutputIndex_)
                rc = resetOnDisconnect_(index, index == sourceIndex);
        }
        return rc;
    });
}

void AudioStreamDistributorImpl::forgetConsumer_(int index)
{
    // A consumer that comes back has asked for nothing yet. The master stays active, so that the end of the stream
    // still closes the slaves.
    sStreamSrcBuf& output = outputStreams_[index];
    output.started = false;
    if (index != masterOutputIndex_)
        output.active = output.closePending = false;
}

ResultCode AudioStreamDistributorImpl::resetOnDisconnect_(int index, bool consumerGone)
{
    DistributorPool& pool = outputStreams_[index].bufferQueue;
    if (!pool.isPrepared())
        return LOG_FAILURE(logModule_, "announceSinkDisconnected(): invalid chunk buffer queue (index=%d).", index);

    // A slave that outlasts the master has done no wrong by holding chunks, and will return them.
    int dropped = 0;
    int onTour = 0;
    ResultCode rc = pool.dropFilled(dropped);
    if (rc == RC_OK && consumerGone)
        rc = pool.reclaim(onTour);
    RETURN_IF_FAILED(
        logModule_, rc,
        "announceSinkDisconnected(): outputStreams_.get(index=%d).bufferQueue->resetBuffer() failed with result=%s.",
        index);
    LOG_INFO(logModule_,
             "announceSinkDisconnected(): output audio chunk queue[%d] reset (reset of CHUNK_FILLED and CHUNK_ON_TOUR "
             "chunks) ==> %d available empty chunks.",
             index, pool.emptyCount());
    if (onTour > 0)
        LOG_ERROR(logModule_,
                  "announceSinkDisconnected(): %d audio chunks were not returned by the connected sink (index=%d).",
                  onTour, index);

    // The master's consumer has gone, and will report none of the chunks that it never saw.
    if (index == masterOutputIndex_)
        reportDumped_("announceSinkDisconnected", dropped + masterReports_.forget());
    return RC_OK;
}

bool AudioStreamDistributorImpl::requestIsActive(int sourceIndex)
{
    ScopedLock const lock(processorMutex_);
    return checkInstanceAndSourceIndex(sourceIndex) == RC_OK && outputStreams_[sourceIndex].active;
}

ResultCode AudioStreamDistributorImpl::requestStartGeneratingData(int sourceIndex)
{
    return traced(logModule_, __func__, sourceIndex, [&] {
        RETURN_IF_FAILED(logModule_, checkInstanceAndSourceIndex(sourceIndex),
                         "requestStartGeneratingData(): checkInstanceAndSourceIndex() failed with result=%s.");
        ScopedLock const lock(processorMutex_);
        ResultCode const rc = startOutput_(sourceIndex);
        return rc == RC_OK && sourceIndex == masterOutputIndex_ ? startInput_() : rc;
    });
}

ResultCode AudioStreamDistributorImpl::startOutput_(int index)
{
    sStreamSrcBuf& output = outputStreams_[index];
    if (!output.bufferQueue.isPrepared())
        return LOG_FAILURE(logModule_, "requestStartGeneratingData(): invalid chunk buffer queue (index=%d).", index);
    output.started = output.active = true;
    output.closePending = false;

    int dropped = 0;
    RETURN_IF_FAILED(
        logModule_, output.bufferQueue.dropFilled(dropped),
        "requestStartGeneratingData(): outputStreams_.get(index=%d).bufferQueue->resetBuffer() failed with result=%s.",
        index);
    LOG_INFO(logModule_,
             "requestStartGeneratingData(): output audio chunk queue[%d] cleaned up (reset of CHUNK_FILLED but not of "
             "CHUNK_ON_TOUR chunks) ==> %d available empty chunks.",
             index, output.bufferQueue.emptyCount());
    if (dropped > 0)
        LOG_WARNING(logModule_, "sink connected to source %d did not request %d announced chunks, they were dumped.",
                    index, dropped);

    // They belong to the last stream, so the producer hears of them before it is started again.
    if (index == masterOutputIndex_)
        reportDumped_("requestStartGeneratingData", masterReports_.dumped(dropped));
    return RC_OK;
}

ResultCode AudioStreamDistributorImpl::requestStopGeneratingData(int sourceIndex)
{
    return traced(logModule_, __func__, sourceIndex, [&] {
        if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
            return RC_ERROR;
        ScopedLock const lock(processorMutex_);
        return stopOutput_(sourceIndex);
    });
}

ResultCode AudioStreamDistributorImpl::stopOutput_(int index)
{
    sStreamSrcBuf& output = outputStreams_[index];
    output.started = false;
    if (index == masterOutputIndex_)
        return unlocked(processorMutex_, [&] { return sink_(kInput).requestStopGeneratingData(); });
    if (!output.active || output.closePending)
        return RC_OK;

    // A consumer takes an inactive output with nothing left for the end of its stream. So neither the close nor the
    // inactivity may overtake the announcement of a chunk that has been filled already: both wait for it.
    if (distributing_) {
        LOG_INFO(logModule_, "requestStopGeneratingData(): [index=%d] delay sending announceSourceClosed", index);
        output.closePending = true;
        return RC_OK;
    }
    output.active = false;
    unlocked(processorMutex_, [&] { source_(index).announceSourceClosed(); });
    return RC_OK;
}

int AudioStreamDistributorImpl::requestChunksAvailable(int sourceIndex)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return 0;
    ScopedLock const lock(processorMutex_);
    return isAborting_() ? 0 : outputStreams_[sourceIndex].bufferQueue.filledCount();
}

ResultCode AudioStreamDistributorImpl::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    if (isAborting_() || outputStreams_[sourceIndex].bufferQueue.lend(chunk) != RC_OK)
        return RC_ERROR;
    if (sourceIndex == masterOutputIndex_)
        masterReports_.fetched();
    return RC_OK;
}

ResultCode AudioStreamDistributorImpl::announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    DistributorPool& pool = outputStreams_[sourceIndex].bufferQueue;
    ResultCode const rc = pool.takeBack(chunk);
    if (rc != RC_OK)
        LOG_ERROR(logModule_, "announceReturnedAudioChunk(): chunk state violation, for chunk ID %d.",
                  pool.idOf(chunk));
    requestChunksAndProcess_();
    return rc;
}

ResultCode AudioStreamDistributorImpl::announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                                               IAudioSource::eConsumptionType type)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return RC_ERROR;
    if (sourceIndex != masterOutputIndex_)
        return RC_OK;

    // What was dumped right after this chunk follows its report.
    ScopedLock const lock(processorMutex_);
    AudioSinkImpl::ReturnUnderWay const returning(sink_(kInput));
    int const dumped = masterReports_.reported();
    ResultCode const rc = unlocked(
        processorMutex_, [&] { return sink_(kInput).announceSuccessorsAudioChunkConsumption(timeStamp, type); });
    reportDumped_(__func__, dumped);
    return rc;
}

} // namespace velora::audio
