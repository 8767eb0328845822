// The recorder: the sink's callbacks, and the worker that they wake.
#include "audio/processing/AudioToFileImpl.h"
#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

namespace velora::audio {
namespace {

using common::ScopedLock;
using common::ScopedUnlock;

constexpr common::logging::sTraceStyle kTraceCallback{common::logging::LL_INFO, "() called.", "() finished."};

} // namespace

// The manager's side

bool AudioToFileImpl::requestAudioFormatSupported(int /*sinkIndex*/, AudioFormat const& format)
{
    ScopedLock const lock(consumerMutex_);
    format_ = format;
    return true;
}

ResultCode AudioToFileImpl::announceSourceConnected(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(consumerMutex_);
    connected_ = true;
    return RC_OK;
}

ResultCode AudioToFileImpl::announceSourceDisconnected(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    leaveSource_();
    return RC_OK;
}

void AudioToFileImpl::leaveSource_()
{
    ScopedLock const lock(consumerMutex_);
    if (!std::exchange(connected_, false))
        return;
    unlocked(consumerMutex_, [this] { sink_(kSink).waitForReturns(); });
    markEndOfStream_();
}

// The producer's side

ResultCode AudioToFileImpl::announceChunksAvailable(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    if (!active_) {
        LOG_WARNING(
            logModule_,
            "announceChunksAvailable(): received data announcement, recording is incative, Check Interface Usage.");
        return RC_ERROR;
    }
    wakeUp_.signal();
    return RC_OK;
}

ResultCode AudioToFileImpl::announceSourceClosed(int sinkIndex)
{
    common::logging::LogScopeBlock const trace(logModule_, __func__, kTraceCallback);
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    wakeUp_.signal();
    return RC_OK;
}

/// What is written cannot be taken back, so an abort is refused. The producer reclaims its chunks all the same, so the
/// worker must not be reading one; and the stream may be over without another announcement.
ResultCode AudioToFileImpl::requestAbortProcessing(int sinkIndex)
{
    ScopedLock const lock(consumerMutex_);
    if (active_)
        wakeUp_.signal();
    return GenericAudioConsumerImpl::requestAbortProcessing(sinkIndex);
}

// The worker

void AudioToFileImpl::run()
{
    LOG_INFO(logModule_, " Thread run started");
    ScopedLock const lock(consumerMutex_);
    while (!quit_) {
        bool const mustRetry = (failedFetches_ > 0 || sourceStopped_) && connected_ && active_ && !endOfStreamFound_;
        {
            // One pass answers all the announcements so far.
            ScopedUnlock const unlock(consumerMutex_);
            wakeUp_.wait(mustRetry ? kRetryMs : common::Semaphore::kForever);
            wakeUp_.reset();
        }
        if (quit_)
            break;

        // A disconnection waits for the pass, which may hold a chunk.
        AudioSinkImpl::ReturnUnderWay const pass(sink_(kSink));
        drain_();
        checkForEndOfStream_();
    }
    LOG_INFO(logModule_, " Thread run finished");
}

void AudioToFileImpl::drain_()
{
    while (connected_) {
        if (unlocked(consumerMutex_, [this] { return sink_(kSink).requestChunksAvailable(); }) < 1) {
            failedFetches_ = 0;
            return;
        }

        // Fetched and written under one hold of the mutex, so that no chunk falls between two recordings.
        IAudioChunk const* chunk = nullptr;
        if (fetch_(chunk) != RC_OK)
            return;
        if (record_(*chunk) != RC_OK)
            chunksLost_ = true;

        ScopedUnlock const unlock(consumerMutex_);
        giveBack_(chunk);
    }
}

ResultCode AudioToFileImpl::fetch_(IAudioChunk const*& chunk)
{
    ResultCode const rc = sink_(kSink).requestAudioChunk(chunk);
    if (rc == RC_OK && chunk != nullptr) {
        failedFetches_ = 0;
        return RC_OK;
    }

    // The disconnection has begun, and the chunks that are left go back to the producer with it.
    if (!sink_(kSink).requestIsLending())
        return RC_ERROR;

    // A module upstream may have dropped the chunk that it could not hand over.
    chunksLost_ = true;
    failedFetches_ = std::min(failedFetches_ + 1, kMaxFailedFetches);
    return rc != RC_OK ? LOG_FAILURE(logModule_, "run(): requestAudioChunk() failed.")
                       : LOG_FAILURE(logModule_, "run(): the recieved chunk is invalid.");
}

ResultCode AudioToFileImpl::record_(IAudioChunk const& chunk)
{
    if (!file_.isOpen())
        return LOG_FAILURE(logModule_, "run(): the file handle is invalid, dumping the chunk.");
    if (chunk.getAudioFormat() != format_ || !file_.takes(format_))
        return LOG_FAILURE(logModule_, "run(): the chunks audio format does not match.");
    Array<short> samples;
    if (chunk.getAudioData(samples) != RC_OK)
        return LOG_FAILURE(logModule_, "run(): unable to get the audio data out of the chunk.");
    return file_.append(samples);
}

void AudioToFileImpl::giveBack_(IAudioChunk const* chunk)
{
    AudioSinkImpl const& sink = sink_(kSink);
    if (sink.announceReturnAudioChunk(chunk) != RC_OK ||
        sink.announceSuccessorsAudioChunkConsumption(kNoTimeStamp, IAudioSource::CT_CONSUMED) != RC_OK)
        LOG_ERROR(logModule_, "run(): error while returning chunk");
}

void AudioToFileImpl::checkForEndOfStream_()
{
    // A source that has not been started yet looks like one that has ended.
    if (starting_)
        endCheckDeferred_ = true;
    if (starting_ || !connected_)
        return;

    // In this order: an inactive source gets no more chunks.
    unsigned int const recording = recordingId_;
    bool const givenUp = failedFetches_ == kMaxFailedFetches;
    bool const ended = unlocked(consumerMutex_, [&] {
        return !sink_(kSink).requestIsActive() && (givenUp || sink_(kSink).requestChunksAvailable() < 1);
    });
    if (ended && recording == recordingId_ && !endOfStreamFound_) {
        LOG_INFO(logModule_, "run(): end of stream found.");
        markEndOfStream_();
    }
}

void AudioToFileImpl::markEndOfStream_()
{
    endOfStreamFound_ = true;
    if (std::exchange(stopWaiting_, false))
        LOG_INFO(logModule_, "run(): unlocking waiting interface.");
    streamEnded_.unlock();
}

} // namespace velora::audio
