// What the segmentation does with each chunk that it fetches.
#include "audio/processing/AudioSegmentationModuleImpl.h"
#include "common/logging/Log.h"

#include <cstdlib>

namespace velora::audio {

using common::ScopedUnlock;
using common::unlocked;

// From here on the chunk is this class's to settle: it is either queued or given back to the
// producer. The caller holds the mutex, but several calls below release it for a while, so members
// can change between the steps.
ResultCode AudioSegmentationModuleImpl::process_(IAudioChunk const& chunk)
{
    if (upstreamStopped_)
        return returnUnseen_(chunk);

    int level = 0;
    // A chunk that cannot be queued or measured goes back at once, and the detector never hears of
    // it, so its duration counts neither as speech nor as silence.
    if (makeRoom_() != RC_OK || measure_(chunk, level) != RC_OK) {
        returnChunk_(&chunk);
        return RC_ERROR;
    }

    // Set before anybody hears of the end, so that the consumer's stop request finds it whenever that comes.
    int const durationMs = chunk.getDuration();
    bool const ended = detect_(level, durationMs);
    upstreamStopped_ = ended;

    // The released chunks are announced before `endSegment_` sends the close, so the consumer
    // hears of the last ones in time. After this call the chunk must not be read, since the
    // consumer may have returned it already; that is why its duration was fetched earlier.
    ResultCode rc = announceReleased_(place_(chunk));
    // Until speech is confirmed, this gives back the oldest chunks beyond the lead-in. A chunk of
    // 0 ms skips the step, and a later one makes up for it.
    if (durationMs > 0)
        reportFailure(rc, trim_(preSpeechQueue_, detector_.leadInChunks(durationMs)));
    // The local decides here, not `upstreamStopped_`: the consumer's stop request may have cleared
    // the member while the mutex was released.
    if (ended)
        reportFailure(rc, endSegment_());
    return rc;
}

ResultCode AudioSegmentationModuleImpl::returnUnseen_(IAudioChunk const& chunk)
{
    constexpr int kLogEvery = 5;
    // The count is tested before it is raised, so the 1st, 6th and 11th chunk are logged.
    if (silentReturnCount_++ % kLogEvery == 0)
        LOG_INFO(logModule_,
                 "process(): returning new chunk silently after already having segmented. (log %lli times triggered)",
                 silentReturnCount_);
    return returnChunk_(&chunk);
}

ResultCode AudioSegmentationModuleImpl::measure_(IAudioChunk const& chunk, int& level)
{
    Array<short> samples;
    if (readSamples_(chunk, samples) != RC_OK)
        return RC_ERROR;
    if (samples.isEmpty())
        return LOG_FAILURE(logModule_, "process(): empty chunk.");

    // Only a chunk that is longer than its format allocates here, and a failure must not spoil the next one.
    filtered_.setValid();
    // The filter state carries over from one chunk to the next, so chunks must pass through here
    // once each and in their order.
    if (AudioTools::biquadFilter(samples, filterState_.data(), filtered_) != RC_OK)
        return LOG_FAILURE(logModule_, "process(): failed to retrieve audio data.");

    // A file may end with a single sample, which is too short a window for `getRMS`.
    if (filtered_.count() == 1) {
        // The sample is widened to int first, so even -32768 has a valid magnitude, 32768.
        level = std::abs(filtered_[0]);
        return RC_OK;
    }
    ResultCode const rc = AudioTools::getRMS(logModule_, filtered_, 1, AudioTools::kWholeBlock, 0, levels_);
    level = levels_[0];
    return rc;
}

bool AudioSegmentationModuleImpl::detect_(int level, int durationMs)
{
    SpeechDetector::eEvent const event = detector_.analyse(level, durationMs);
    long long const totalMs = detector_.totalTimeMs();
    switch (event) {
    case SpeechDetector::eEvent::None:
        break;
    case SpeechDetector::eEvent::SpeechFound:
        // The start of speech is the total less the speech heard so far: with 1500 ms in total and
        // 300 ms of speech, it was found after 1200 ms.
        LOG_INFO(logModule_,
                 "process(): speech found after %llims. (total audio time: %llims, length of speech signal: %llims)",
                 totalMs - detector_.speechTimeMs(), totalMs, detector_.speechTimeMs());
        break;
    case SpeechDetector::eEvent::SpeechEnded:
        LOG_INFO(logModule_, "process(): speech reverted after %llims of audio data.", totalMs);
        return true;
    case SpeechDetector::eEvent::TimedOut:
        LOG_INFO(logModule_, "process(): speech timeout occurred after %llims of audio data.", totalMs);
        return true;
    }
    return false;
}

ResultCode AudioSegmentationModuleImpl::endSegment_()
{
    LOG_INFO(logModule_, "process(): sending announceSourceClosed()");
    ResultCode rc = RC_OK;
    // The mutex is released for both calls, because the consumer may answer the close from within
    // the announcement, and its `requestStopGeneratingData` takes the same mutex.
    if (unlocked(processorMutex_, [&] { return sink_(kInput).requestStopGeneratingData(); }) != RC_OK)
        rc = LOG_FAILURE(logModule_, "process(): requestStopGeneratingData() failed");

    if (unlocked(processorMutex_, [&] { return source_(kOutput).announceSourceClosed(); }) == RC_OK) {
        LOG_INFO(logModule_, "process(): announceSourceClosed() was sent.");
    } else {
        // A consumer that has not heard of the end will not answer it.
        upstreamStopped_ = false;
        LOG_ERROR(logModule_, "process(): announceSourceClosed() failed");
    }
    return rc;
}

void AudioSegmentationModuleImpl::finishPass_()
{
    // Once idle, further passes send no close until `restartIfIdle_` has made the module active
    // again.
    if (!active_ || !inputHasEnded_())
        return;

    // After a segment this is the second close, and the first at which the output reports itself inactive.
    active_ = false;
    if (source_(kOutput).requestIsConnected())
        unlocked(processorMutex_, [&] { source_(kOutput).announceSourceClosed(); });
}

// The queues

ResultCode AudioSegmentationModuleImpl::makeRoom_()
{
    // With 3 chunks held back, 2 ready and 4 at the consumer, each queue gets room for 10.
    int const room = preSpeechQueue_.size() + outputQueue_.size() + withConsumer_.size() + 1;
    if (preSpeechQueue_.reserve(room) != RC_OK || outputQueue_.reserve(room) != RC_OK ||
        withConsumer_.reserve(room) != RC_OK)
        return LOG_FAILURE(logModule_, "process(): no memory to queue a chunk.");
    return RC_OK;
}

void AudioSegmentationModuleImpl::enqueue_(ChunkQueue& queue, IAudioChunk const* chunk)
{
    // The push cannot run out of memory after `makeRoom_`, so its result is dropped.
    static_cast<void>(queue.push(chunk));
}

int AudioSegmentationModuleImpl::place_(IAudioChunk const& chunk)
{
    enqueue_(preSpeechQueue_, &chunk);
    // The size is taken before the loop, which shrinks the queue. If 12 chunks wait and the 13th
    // confirms speech, all 13 move, oldest first; the next chunk then moves alone.
    int const released = detector_.speechDetected() ? preSpeechQueue_.size() : 0;
    for (int moved = 0; moved < released; ++moved)
        enqueue_(outputQueue_, preSpeechQueue_.pop());
    return released;
}

ResultCode AudioSegmentationModuleImpl::announceReleased_(int count)
{
    ResultCode rc = RC_OK;
    // The connection is tested anew for each chunk, as the consumer may leave while the mutex is
    // released. Chunks not announced stay in the output queue.
    for (; count > 0 && source_(kOutput).requestIsConnected(); --count) {
        if (unlocked(processorMutex_, [&] { return source_(kOutput).announceChunksAvailable(); }) != RC_OK)
            rc = LOG_FAILURE(logModule_, "process(): announceChunksAvailable() failed");
    }
    return rc;
}

ResultCode AudioSegmentationModuleImpl::trim_(ChunkQueue& queue, long long keep, IAudioSource::eConsumptionType type)
{
    ResultCode rc = RC_OK;
    // The size is read again each time, since `returnChunk_` releases the mutex. Popping first
    // ensures that nobody else returns the same chunk.
    while (queue.size() > keep)
        reportFailure(rc, returnChunk_(queue.pop(), type));
    return rc;
}

ResultCode AudioSegmentationModuleImpl::returnChunk_(IAudioChunk const* chunk, IAudioSource::eConsumptionType type)
{
    // Declared before the unlock, so it is destroyed after it, when the mutex is held again.
    AudioSinkImpl::ReturnUnderWay const returning(sink_(kInput));
    ScopedUnlock const unlock(processorMutex_);
    ResultCode rc = RC_OK;
    if (sink_(kInput).announceReturnAudioChunk(chunk) != RC_OK)
        rc = LOG_FAILURE(logModule_, "process(): announceReturnAudioChunk() failed");
    if (sink_(kInput).announceSuccessorsAudioChunkConsumption(kNoTimeStamp, type) != RC_OK)
        rc = LOG_FAILURE(logModule_, "process(): announceSuccessorsAudioChunkConsumption() failed");
    return rc;
}

} // namespace velora::audio
