// The recorder: its life, and the host's operations.
#include "audio/processing/AudioToFileImpl.h"

#include "common/MakeUnique.h"
#include "common/logging/Log.h"

#include <optional>

namespace velora::audio {

using common::ScopedLock;
using common::ScopedUnlock;

ResultCode IAudioToFile::create(char const* instanceName, IAudioToFile*& recorder)
{
    return AudioToFileImpl::create(instanceName, recorder);
}

ResultCode AudioToFileImpl::create(char const* instanceName, IAudioToFile*& recorder)
{
    // The caller takes over the ownership and ends it with `destroy`. After a failure the pointer
    // is null.
    recorder = common::makeChecked<AudioToFileImpl>(instanceName).release();
    return toResult(recorder != nullptr);
}

AudioToFileImpl::AudioToFileImpl(char const* instanceName, ResultCode& rc) : Thread("ATF_", instanceName)
{
    logModule_.setName("velora.audio.AudioToFileImpl", instanceName);
    LOG_INFO(logModule_, "Constructor called");
    reportFailure(rc, init_(instanceName));
    LOG_INFO(logModule_, " Constructor finished");
}

ResultCode AudioToFileImpl::init_(char const* instanceName)
{
    if (common::StringConst(instanceName).isEmpty())
        return LOG_FAILURE(logModule_, "Con: param check failed.");
    if (!controlMutex_.isValid() || !consumerMutex_.isValid() || !wakeUp_.isValid() || !streamEnded_.isValid())
        return LOG_FAILURE(logModule_, "Con: internal error.");

    // A copy, so that the mutex is free again before the registration;
    // `requestAudioFormatSupported` takes it too.
    auto const formats = [this] {
        ScopedLock const lock(consumerMutex_);
        return Array<AudioFormat>::of({format_});
    }();
    // The worker runs before the consumer is registered, so that an announcement finds somebody to
    // wake.
    if (Thread::start() != RC_OK)
        return LOG_FAILURE(logModule_, "Con: failed to start worker thread.");
    return initAudioConsumer(instanceName, Array<String>::of({instanceName}), formats);
}

AudioToFileImpl::~AudioToFileImpl()
{
    LOG_INFO(logModule_, "Destructor called");

    // The disconnection releases a `stop` that is waiting, and the guard lets it finish.
    leaveScenarios();
    leaveSource_();
    shutdownSync_.prepareShutdown();

    ScopedLock const lock(consumerMutex_);
    // Set before the signal and under the mutex: the worker looks at it again after each wake-up,
    // even if its reset has swallowed the signal.
    quit_ = true;
    wakeUp_.signal();
    // The worker needs the mutex to leave its loop, so joining with it held would never end.
    if (unlocked(consumerMutex_, [this] { return join(); }) != RC_OK)
        LOG_ERROR(logModule_, "Des: join() failed.");
    // Still open if the host destroys the recorder without a `stop`; the recording is completed
    // here.
    if (file_.isOpen()) {
        if (file_.isWav())
            LOG_INFO(logModule_, "Des: writing wav file header.");
        file_.finish();
    }
    LOG_INFO(logModule_, " Destructor finished");
}

// Starting

ResultCode AudioToFileImpl::start(char const* fileName, FileType type, FileMode mode)
{
    auto const admitted = ScopedShutdownSync::enter(shutdownSync_);
    if (!admitted)
        return RC_ERROR;

    LOG_INFO(logModule_, "start() called [%s, %s]", toString(type), toString(mode));
    ScopedLock const control(controlMutex_);
    return openRecording_(fileName, type, mode) == RC_OK ? startSource_() : RC_ERROR;
}

ResultCode AudioToFileImpl::openRecording_(String const& fileName, FileType type, FileMode mode)
{
    if (fileName.isEmpty())
        return LOG_FAILURE(logModule_, "start(): invalid file name");
    if (active_)
        return LOG_FAILURE(logModule_, "start(): module already active");

    // Whoever waited for the last recording must be through the gate before it closes again.
    waitingStops_.waitForOthers();

    ScopedLock const lock(consumerMutex_);
    if (file_.open(fileName, type, mode, format_) != RC_OK)
        return RC_ERROR;
    ++recordingId_;
    // Until `startSource_` clears this, the worker puts off its check for the end, as the source
    // is not active yet.
    starting_ = true;
    endCheckDeferred_ = false;
    endOfStreamFound_ = false;
    chunksLost_ = false;
    failedFetches_ = 0;
    // The gate must close before `markEndOfStream_` below may open it again; the other way round,
    // a `stop` would wait for an end that has already been found.
    streamEnded_.lock();
    wakeUp_.reset();
    active_ = true;

    // A source that is being disconnected may still agree to start.
    if (!connected_)
        markEndOfStream_();
    return RC_OK;
}

ResultCode AudioToFileImpl::startSource_()
{
    // Called without `consumerMutex_`, so the worker can already write chunks while the source is
    // starting.
    bool const started = sink_(kSink).requestStartGeneratingData() == RC_OK;

    // Chunks that were announced before the recording are not announced again.
    bool const chunksWait = started && sink_(kSink).requestChunksAvailable() > 0;

    ScopedLock const lock(consumerMutex_);
    starting_ = false;
    if (!started) {
        LOG_ERROR(logModule_, "start(): start generating data failed");
        active_ = false;
        file_.abandon();
        return RC_ERROR;
    }
    // Makes up for a check that the worker skipped during the start. Without the signal, a stream
    // that ended that early might go unnoticed.
    if (chunksWait || endCheckDeferred_)
        wakeUp_.signal();
    LOG_INFO(logModule_, "start(): started successfully");
    return RC_OK;
}

// Stopping

ResultCode AudioToFileImpl::stop(StopMode mode)
{
    auto const admitted = ScopedShutdownSync::enter(shutdownSync_);
    if (!admitted)
        return RC_ERROR;

    LOG_INFO(logModule_, "stop(%s) called", toString(mode));
    ScopedLock const control(controlMutex_);
    if (!active_)
        return LOG_FAILURE(logModule_, "stop(): not active");
    ResultCode const rc = mode == SM_STREAM_FINISHED ? stopWhenFinished_() : stopNow_();
    LOG_INFO(logModule_, " stop() finished");
    return rc;
}

ResultCode AudioToFileImpl::stopNow_()
{
    ResultCode const rc = stopSource_();
    if (rc == RC_OK) {
        // A source may turn inactive without a word, now or when it loses its own input. The worker keeps asking, since
        // it may be holding the last chunk.
        sourceStopped_ = true;
        wakeUp_.signal();
        // After a timeout the recording is closed all the same, with what has been written so far.
        // `controlMutex_` stays held, so other calls to `start` and `stop` wait as well.
        waitForEndOfStream_(kStopTimeOutMs);
        sourceStopped_ = false;
    }
    return closeRecording_(rc);
}

ResultCode AudioToFileImpl::stopWhenFinished_()
{
    // Remembered because the mutex is given up below, and another `stop` and even a new `start`
    // may come in between.
    unsigned int const recording = recordingId_;
    // Registered while `controlMutex_` is still held, so that no `start` can overlook this wait.
    std::optional<CallCounter::Call> waiting(std::in_place, waitingStops_);
    {
        ScopedUnlock const letOthersStop(controlMutex_);
        waitForEndOfStream_(common::WaitCondition::kForever);
        // Must happen before the scope takes `controlMutex_` back: a `start` holds that mutex
        // while it waits for this counter, and both would be stuck.
        waiting.reset();
    }
    bool const stoppedByAnother = !active_ || recording != recordingId_;
    // If another `stop` has closed the recording, its result is passed on, and neither the source
    // nor the file is touched a second time.
    return stoppedByAnother ? stopResult_ : closeRecording_(stopSource_());
}

ResultCode AudioToFileImpl::stopSource_()
{
    // A source that its scenario has taken away has ended the stream with the disconnection.
    if (!sink_(kSink).requestIsConnected())
        return RC_OK;
    ResultCode const rc = sink_(kSink).requestStopGeneratingData();
    if (rc != RC_OK)
        LOG_ERROR(logModule_, "stop(): internal stop generating data failed");
    return rc;
}

void AudioToFileImpl::waitForEndOfStream_(int milliseconds)
{
    ScopedLock const lock(consumerMutex_);
    // Nothing is missed between this test and the wait: the end is marked under the same mutex,
    // and the gate stays open afterwards.
    if (endOfStreamFound_)
        return;
    LOG_INFO(logModule_, "stop(): waiting for end of stream (%d) ...", endOfStreamFound_);
    stopWaiting_ = true;
    if (!unlocked(consumerMutex_, [&] { return streamEnded_.wait(milliseconds); }))
        LOG_WARNING(logModule_, "stop(): waiting for end of stream timed out, resuming");
    LOG_INFO(logModule_, "stop(): done, resuming");
}

ResultCode AudioToFileImpl::closeRecording_(ResultCode sourceStopped)
{
    ScopedLock const lock(consumerMutex_);
    // Under the mutex, so the worker is not in the middle of writing a chunk when the file is
    // finished.
    active_ = false;
    // Also releases a `stop(SM_STREAM_FINISHED)` that is still waiting when `SM_NOW` closes the
    // recording.
    streamEnded_.unlock();
    // `finish` stands first, so the file is completed even when chunks were lost.
    bool const complete = file_.finish() == RC_OK && !chunksLost_;
    // A lost chunk or a failed `finish` outweighs a source that stopped properly.
    stopResult_ = complete ? sourceStopped : RC_ERROR;
    return stopResult_;
}

} // namespace velora::audio
