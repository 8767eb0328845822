// The reference channel's microphone path. Each chunk from upstream is first held, then on tour, then returned.
#include "audio/processing/AudioRefChannelModuleImpl.h"
#include "common/logging/Log.h"

#include <algorithm>

namespace velora::audio {
namespace {

Array<short> samplesOf(IAudioChunk const& chunk)
{
    Array<short> samples;
    chunk.getAudioData(samples);
    return samples;
}

} // namespace

using common::ScopedLock;
using common::ScopedUnlock;

bool AudioRefChannelModuleImpl::isHolding_() const
{
    ScopedLock const lock(processorMutex_);
    return aligner_.isHolding();
}

bool AudioRefChannelModuleImpl::isMicrophoneConnected_() const
{
    ScopedLock const lock(processorMutex_);
    return microphone_ != eMicrophone::Unconnected;
}

// The start and the end of a stream

ResultCode AudioRefChannelModuleImpl::startMicrophone_()
{
    {
        ScopedLock const lock(processorMutex_);
        if (promptRunning_) {
            LOG_INFO(logModule_, "requestStartGeneratingData(%i) rompt stared before mic()", kMicrophone);
            return RC_ERROR;
        }
    }
    LOG_INFO(logModule_, "requestStartGeneratingData(%i) calling deinit_()", kMicrophone);
    deinit_(eMicrophone::Running);
    ResultCode const rc = sink_(kMicrophone).requestStartGeneratingData();
    if (rc != RC_OK)
        deinit_(eMicrophone::Idle);
    return rc;
}

void AudioRefChannelModuleImpl::endMicrophone_(eMicrophone next)
{
    bool released = false;
    {
        ScopedLock const lock(processorMutex_);
        if (microphone_ != eMicrophone::Running)
            return;
        microphone_ = next;
        released = aligner_.isHolding();
        aligner_.microphoneEnded();
    }
    if (released && countMicrophoneChunks_() > 0)
        passAnnouncementOn_(kMicrophone);
}

void AudioRefChannelModuleImpl::deinit_(eMicrophone next)
{
    AudioSinkImpl::ReturnUnderWay const returning(sink_(kMicrophone));
    ScopedLock const chunksLock(microphoneMutex_);
    {
        ScopedLock const lock(processorMutex_);
        if (microphone_ != eMicrophone::Unconnected)
            microphone_ = next;
        aligner_.reset();
    }

    // Counted first: a chunk that is taken while the mutex is released belongs to the next stream.
    for (int left = held_.size(); left > 0 && !held_.isEmpty(); --left) {
        IAudioChunk const* const chunk = held_.pop();
        heldSamples_ -= samplesOf(*chunk).count();
        ScopedUnlock const unlock(microphoneMutex_);
        sink_(kMicrophone).announceReturnAudioChunk(chunk);
        sink_(kMicrophone).announceSuccessorsAudioChunkConsumption(kNoTimeStamp, IAudioSource::CT_ABORTED);
    }
}

// From upstream

ResultCode AudioRefChannelModuleImpl::microphoneAnnounced_()
{
    bool holding = false;
    {
        ScopedLock const lock(processorMutex_);
        if (microphone_ == eMicrophone::Closed)
            aligner_.reset();

        // A producer may stream without having been started through this module.
        if (microphone_ != eMicrophone::Unconnected && source_(kMicrophone).requestIsConnected())
            microphone_ = eMicrophone::Running;
        holding = aligner_.isHolding();
    }
    if (holding) {
        ScopedLock const chunksLock(microphoneMutex_);
        ResultCode const rc = holdAvailableChunks_();
        ScopedLock const lock(processorMutex_);
        aligner_.alignIfDue();
        if (aligner_.isHolding())
            return rc;
    }
    return passAnnouncementOn_(kMicrophone);
}

ResultCode AudioRefChannelModuleImpl::holdAvailableChunks_()
{
    while (isHolding_() && sink_(kMicrophone).requestChunksAvailable() > 0) {
        int const heldBefore = held_.size();
        ResultCode const rc = holdNextChunk_();

        // A disconnection refuses every fetch from its start, and gives back what is held: the pass ends.
        if (rc != RC_OK && !sink_(kMicrophone).requestIsLending())
            return RC_OK;
        RETURN_IF_FAILED(logModule_, rc, "announceChunksAvailable(): requestAudioChunk() failed with result=%s.");
        if (held_.size() == heldBefore)
            return LOG_FAILURE(logModule_,
                               "announceChunksAvailable(): requestAudioChunk() returned invalid audio chunk.");
        ScopedLock const lock(processorMutex_);
        aligner_.microphoneHeld(now_(), heldSamples_);
    }
    return RC_OK;
}

/// Succeeds without a chunk when upstream does.
ResultCode AudioRefChannelModuleImpl::holdNextChunk_()
{
    // Room comes first: without it the chunk stays upstream, and nothing is lost.
    if (held_.reserve(held_.size() + 1) != RC_OK)
        return RC_OUT_OF_MEMORY;
    IAudioChunk const* chunk = nullptr;
    if (ResultCode const rc = sink_(kMicrophone).requestAudioChunk(chunk); rc != RC_OK || chunk == nullptr)
        return rc;
    heldSamples_ += samplesOf(*chunk).count();
    return held_.push(chunk);
}

// To the consumer

int AudioRefChannelModuleImpl::countMicrophoneChunks_()
{
    ScopedLock const chunksLock(microphoneMutex_);
    if (isHolding_())
        return 0;
    int const upstream = sink_(kMicrophone).requestChunksAvailable();
    return held_.isEmpty() ? upstream : held_.size() + std::max(upstream, 0);
}

/// It also serves during a hold, since the consumer may have counted just before that began.
ResultCode AudioRefChannelModuleImpl::fetchMicrophone_(IAudioChunk const*& chunk)
{
    AudioFormat const format = sourceFormat_(kMicrophone);
    ScopedLock const chunksLock(microphoneMutex_);
    if (held_.isEmpty() && isMicrophoneConnected_())
        holdNextChunk_();

    // The consumer may have counted just before a disconnection began to refuse fetches.
    if (held_.isEmpty())
        return sink_(kMicrophone).requestIsLending()
                   ? LOG_FAILURE(logModule_, "requestAudioChunk(%i) failed", kMicrophone)
                   : RC_ERROR;

    // After a failure the microphone chunk is still held, for the next request.
    Array<short> const microphone = samplesOf(*held_.front());
    int const frames = microphone.count();
    Array<short> samples;
    AudioChunkImpl* const made =
        onTour_.reserve(onTour_.size() + 1) == RC_OK ? chunks_.lend(format, 2 * frames, samples) : nullptr;
    if (made == nullptr)
        return LOG_FAILURE(logModule_, "requestAudioChunk(%i) initChunk failed", kMicrophone);

    short* const reference = std::copy(microphone.begin(), microphone.end(), samples.writableData());
    {
        ScopedLock const lock(processorMutex_);
        if (aligner_.render(reference, frames))
            made->markBeginOfStream();
    }
    made->setAudioData(samples);
    chunk = made;
    heldSamples_ -= frames;
    return onTour_.push(held_.pop());
}

// Back upstream

ResultCode AudioRefChannelModuleImpl::takeBack_(IAudioChunk const* chunk)
{
    AudioSinkImpl::ReturnUnderWay const returning(sink_(kMicrophone));
    ScopedLock const chunksLock(microphoneMutex_);
    if (!chunks_.takeBack(chunk))
        return LOG_FAILURE(logModule_, "announceReturnedAudioChunk(%i) got a chunk that is not on tour", kMicrophone);

    // After an abort or a disconnection, the microphone chunks of the oldest loans have gone back already.
    if (onTour_.size() <= chunks_.lent())
        return RC_OK;
    IAudioChunk const* const oldest = onTour_.pop();
    ScopedUnlock const unlock(microphoneMutex_);
    return sink_(kMicrophone).announceReturnAudioChunk(oldest);
}

void AudioRefChannelModuleImpl::returnChunksOnTour_()
{
    AudioSinkImpl::ReturnUnderWay const returning(sink_(kMicrophone));
    ScopedLock const chunksLock(microphoneMutex_);
    for (int left = onTour_.size(); left > 0 && !onTour_.isEmpty(); --left) {
        IAudioChunk const* const chunk = onTour_.pop();
        ScopedUnlock const unlock(microphoneMutex_);
        sink_(kMicrophone).announceReturnAudioChunk(chunk);
    }
}

} // namespace velora::audio
