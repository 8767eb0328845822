#include "audio/processing/PullingProcessor.h"

#include "common/logging/Log.h"

namespace velora::audio {

using common::unlocked;

ResultCode PullingProcessor::setName_(char const* className, char const* name)
{
    logModule_.setName(className, name);
    LOG_INFO(logModule_, " Constructor called");
    if (name == nullptr || *name == '\0')
        return LOG_FAILURE(logModule_, "Con: param check failed.");
    if (logModule_.getInstance().isEmpty())
        return LOG_FAILURE(logModule_, "Con: unable to create log module name.");
    return RC_OK;
}

ResultCode PullingProcessor::readInputFormat_(AudioFormat& format) const
{
    if (sink_(kInput).requestGeneratedAudioFormat(format) != RC_OK)
        return LOG_FAILURE(logModule_,
                           "announceSourceConnected(): cannot receive generated format of connected source.");
    return RC_OK;
}

ResultCode PullingProcessor::readSamples_(IAudioChunk const& chunk, Array<short>& samples) const
{
    if (chunk.getAudioData(samples) != RC_OK || !samples.isValid())
        return LOG_FAILURE(logModule_, "process(): failed to retrieve audio data.");
    return RC_OK;
}

ResultCode PullingProcessor::requestChunksAndProcess_()
{
    if (abortRunning_ || !inputOpen_)
        return RC_OK;

    AudioSinkImpl::ReturnUnderWay const pass(sink_(kInput));
    ResultCode rc = RC_OK;
    for (PassLoop loop(passState_); loop.next();) {
        reportFailure(rc, pullChunks_());
        finishPass_();
    }
    return rc;
}

ResultCode PullingProcessor::pullChunks_()
{
    AudioSinkImpl& input = sink_(kInput);
    ResultCode rc = RC_OK;
    while (mayFetch_() && unlocked(processorMutex_, [&] { return input.requestChunksAvailable(); }) > 0 &&
           mayFetch_()) {
        IAudioChunk const* chunk = nullptr;
        if (input.requestAudioChunk(chunk) != RC_OK || chunk == nullptr) {
            // A disconnection under way refuses every fetch, and the chunks go back with it.
            if (!input.requestIsLending())
                return RC_OK;
            return LOG_FAILURE(logModule_, "process(): requestAudioChunk() failed.");
        }
        if (process_(*chunk) == RC_OK)
            continue;

        // The rest waits for the next announcement, but a producer that has ended makes none.
        rc = RC_ERROR;
        if (inputOpen_ && unlocked(processorMutex_, [&] { return input.requestIsActive(); }))
            break;
    }
    return rc;
}

ResultCode PullingProcessor::processAnnouncement_()
{
    ++inputEvents_;
    passPostponed_ = passPostponed_ || abortRunning_;
    return requestChunksAndProcess_();
}

void PullingProcessor::runPostponedPass_()
{
    if (!abortRunning_ && std::exchange(passPostponed_, false))
        requestChunksAndProcess_();
}

ResultCode PullingProcessor::startInput_()
{
    ++startsRunning_;
    ResultCode const rc = unlocked(processorMutex_, [&] { return sink_(kInput).requestStartGeneratingData(); });
    --startsRunning_;
    ++inputEvents_;
    runPostponedPass_();
    return rc;
}

bool PullingProcessor::inputHasEnded_()
{
    AudioSinkImpl const& input = sink_(kInput);
    auto const isDrained = [&] { return !input.requestIsActive() && input.requestChunksAvailable() == 0; };
    unsigned int events = 0;
    do {
        events = inputEvents_;
        if (!inputOpen_ || !unlocked(processorMutex_, isDrained))
            return false;
    } while (events != inputEvents_);

    // A producer that is about to start looks just like one that has ended, so the question is put again afterwards.
    bool const tooEarly = startsRunning_ > 0 || abortRunning_;
    passPostponed_ = passPostponed_ || tooEarly;
    return !tooEarly;
}

void PullingProcessor::endAbort_()
{
    abortRunning_ = false;
    runPostponedPass_();
}

void PullingProcessor::closeInput_()
{
    inputOpen_ = false;
    unlocked(processorMutex_, [&] { sink_(kInput).waitForReturns(); });
}

} // namespace velora::audio
