/*
 * Hands the consumer's pull requests on to the producer and lends either the original chunk or a
 * scaled copy of it. A fetch takes an original from the sink; if the gain is not at rest at full
 * level, a shadow copy is filled and the original waits in incoming_. A return runs the other way:
 * the pool recognises its copy, and the oldest waiting original goes upstream. Both paths and the
 * clean-ups share the gain, the pools and the queue under processorMutex_, and release it around
 * each return upstream. Scaling needs a connected source first, because that connection creates
 * the pool.
 */
#include "audio/processing/AudioVolumeControlImpl.h"

#include "common/MakeUnique.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedLock;
using common::ScopedUnlock;
using common::logging::LogScopeBlock;

ResultCode IAudioVolumeControl::create(char const* instanceName, IAudioVolumeControl*& control)
{
    return AudioVolumeControlImpl::create(instanceName, control);
}

ResultCode AudioVolumeControlImpl::create(String const& instanceName, IAudioVolumeControl*& control)
{
    // release() passes ownership to the caller, who ends it with destroy(). On failure control is
    // overwritten with null, and the result is derived from that pointer alone.
    control = common::makeChecked<AudioVolumeControlImpl>(instanceName).release();
    return toResult(control != nullptr);
}

AudioVolumeControlImpl::AudioVolumeControlImpl(String const& instanceName, ResultCode& rc)
{
    // Named before anything else, because the trace and init_ already log through this module. A
    // constructor returns nothing, so the result of init_ leaves through rc.
    logModule_.setName("velora.audio.AudioVolumeControlImpl", instanceName);
    LogScopeBlock trace(logModule_, "AudioVolumeControlImpl");
    reportFailure(rc, trace.finish(init_(instanceName)));
}

ResultCode AudioVolumeControlImpl::init_(String const& instanceName)
{
    if (instanceName.isEmpty())
        return LOG_FAILURE(logModule_, "AudioVolumeControlImpl(): invalid parameter \"instanceName\".");
    // The same one-element lists describe the input and the output, so both carry the instance
    // name and index 0 means the same path on either side. The placeholder format stands until
    // setPathFormat_ gets a real one.
    auto const names = Array<String>::of({instanceName});
    auto const formats = Array<AudioFormat>::of({AudioFormat::placeholder()});
    return initAudioProcessor(instanceName.c_str(), names, names, formats, formats);
}

AudioVolumeControlImpl::~AudioVolumeControlImpl()
{
    LogScopeBlock const trace(logModule_, "~AudioVolumeControlImpl");
    leaveScenarios();

    ScopedLock const lock(processorMutex_);
    // The pool is null if no source ever connected, and resetShadowPool_ dereferences it
    // unchecked.
    if (shadowPool_)
        resetShadowPool_("~AudioVolumeControlImpl");
    dumpIncoming_("~AudioVolumeControlImpl");
}

// The host's side

ResultCode AudioVolumeControlImpl::setVolume(int level)
{
    auto const admitted = ScopedShutdownSync::enter(shutdownSync_);
    if (!admitted)
        return RC_ERROR;

    LogScopeBlock trace(logModule_, __func__);
    // GainRamp does not check its range: a level above 100 would give a gain beyond unity, so it
    // has to be stopped here. A refused level leaves the current gain as it is.
    if (level < 0 || level > GainRamp::kFullLevel) {
        LOG_INFO(logModule_, "setVolume(): the desired level (%i) is outside of the supported range [0,100]", level);
        return trace.finish(RC_ERROR);
    }
    ScopedLock const lock(processorMutex_);
    // Sets only the target. The gain itself moves while the next chunk is scaled, so a call
    // between two fetches causes no jump.
    gain_.setLevel(level);
    return trace.finish(RC_OK);
}

int AudioVolumeControlImpl::getFadingFrameCount()
{
    auto const admitted = ScopedShutdownSync::enter(shutdownSync_);
    if (!admitted)
        return -1;
    ScopedLock const lock(processorMutex_);
    // The ramp's step is rounded down, and the remainder can take one more frame. At 48000 Hz the
    // ramp has 15 * 48000 / 1000 = 720 frames, so the answer is 721; before a source connects it
    // is 384 + 1 = 385.
    return gain_.rampFrames() + 1;
}

// The producer's side

bool AudioVolumeControlImpl::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex);
    if (!entry)
        return false;
    setPathFormat_(sinkIndex, format);
    return true;
}

ResultCode AudioVolumeControlImpl::announceSourceConnected(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex);
    if (!entry)
        return entry.result();

    AudioFormat format;
    if (ResultCode const rc = sink_(sinkIndex).requestGeneratedAudioFormat(format); rc != RC_OK || !format.isValid())
        return rc;
    setPathFormat_(sinkIndex, format);

    ScopedLock const lock(processorMutex_);
    // The result is kept until the end, so that the sample rate is set and the former producer's
    // originals are dropped also when the pool could not be created.
    ResultCode const rc = createShadowPool_(format);
    gain_.setSampleRate(format.getFrequency());
    dumpIncoming_(__func__);
    return rc;
}

ResultCode AudioVolumeControlImpl::createShadowPool_(AudioFormat const& format)
{
    // With a consumer connected, copies of the old pool may still be out, so the pool is kept for
    // takeBack_ to recognise them. Without one, the assignment below frees it. If the new pool
    // cannot be made, shadowPool_ is null and lendScaledCopy_ fails instead of lending copies in
    // the old format.
    if (source_(0).requestIsConnected())
        retiredPool_ = std::move(shadowPool_);
    shadowPool_ = common::makeChecked<ChunkBufferQueue>(kShadowChunks, format);
    return shadowPool_ ? RC_OK
                       : LOG_FAILURE(logModule_, "announceSourceConnected(): failed to create shadow chunk buffer.");
}

ResultCode AudioVolumeControlImpl::requestAbortProcessing(int sinkIndex)
{
    CallbackEntry const entry = enterSink_(__func__, sinkIndex);
    if (!entry)
        return entry.result();

    // Downstream goes first: it hands our copies back while it aborts.
    LOG_IF_FAILED(logModule_, source_(sinkIndex).requestAbortProcessing(),
                  "requestAbortProcessing(): passed on requestAbortProcessing() failed with result=%s.");

    // Taken only after the downstream call, because a copy handed back during that call enters
    // announceReturnedAudioChunk(), which needs this mutex.
    ScopedLock const lock(processorMutex_);
    return cleanUp_(sinkIndex);
}

// The consumer's side

ResultCode AudioVolumeControlImpl::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex);
    if (!entry)
        return entry.result();

    AudioSinkImpl::ReturnUnderWay const returning(sink_(sourceIndex));
    ScopedLock const lock(processorMutex_);
    IAudioChunk const* original = nullptr;
    if (sink_(sourceIndex).requestAudioChunk(original) != RC_OK || original == nullptr)
        return RC_ERROR;
    // Needs both the current gain and the target at unity. After a change from 50 back to 100, the
    // next chunk with at least one frame is still copied, since it carries the ramp; the one after
    // it passes as it is.
    if (gain_.isTransparent()) {
        chunk = original;
        return RC_OK;
    }

    ResultCode const rc = lendScaledCopy_(*original, chunk);
    // The consumer got nothing and will never return this chunk, so the original goes back
    // upstream here. It is not in incoming_, because queueing it is the last step that can fail.
    if (rc != RC_OK) {
        ScopedUnlock const unlock(processorMutex_);
        sink_(sourceIndex).announceReturnAudioChunk(original);
    }
    return rc;
}

ResultCode AudioVolumeControlImpl::lendScaledCopy_(IAudioChunk const& original, IAudioChunk const*& chunk)
{
    if (!shadowPool_)
        return LOG_FAILURE(logModule_,
                           "requestAudioChunk(): internal param check failed. shadow chunk buffer is null.");
    // A consumer that holds all 10 copies makes the pool grow to 20 instead of failing the fetch.
    // If growing fails, that is only logged, and getEmptyChunk() below decides the outcome.
    if (shadowPool_->hasEmptyChunks() == 0) {
        LOG_INFO(logModule_, "requestAudioChunk(): No more empty chunks. Enlarging shadow buffer by %d elements.",
                 kShadowChunks);
        LOG_IF_FAILED(logModule_, shadowPool_->enlargeBy(kShadowChunks),
                      "requestAudioChunk(): ChunkBufferQueue::enlargeBy() failed with result=%s.");
    }

    AudioChunkImpl* copy = nullptr;
    RETURN_IF_FAILED(logModule_, shadowPool_->getEmptyChunk(copy),
                     "requestAudioChunk(): ChunkBufferQueue::getEmptyChunk() failed with result=%s.");
    // The caller's chunk is set only after every step has succeeded. On failure the copy goes back
    // to the pool, so that it is not lost for later fetches.
    ResultCode const rc = fillScaledCopy_(original, *copy);
    if (rc == RC_OK)
        chunk = copy;
    else
        shadowPool_->returnChunk(copy);
    return rc;
}

ResultCode AudioVolumeControlImpl::fillScaledCopy_(IAudioChunk const& original, AudioChunkImpl& copy)
{
    RETURN_IF_FAILED(logModule_, adaptVolume_(original, copy),
                     "requestAudioChunk(): adaptVolume_ failed with result=%s.");
    RETURN_IF_FAILED(logModule_, shadowPool_->returnFilledChunk(&copy),
                     "requestAudioChunk(): ChunkBufferQueue::returnFilledChunk() failed with result=%s.");

    // Copies are made on demand, so the oldest filled chunk is this one.
    AudioChunkImpl* filled = nullptr;
    // Takes the copy out of the filled queue again, so that it does not wait there as well while
    // the consumer holds it.
    RETURN_IF_FAILED(logModule_, shadowPool_->getFilledChunk(filled),
                     "requestAudioChunk(): ChunkBufferQueue::getFilledChunk() failed with result=%s.");
    RETURN_IF_FAILED(logModule_, copy.setChunkState(AudioChunkImpl::CHUNK_ON_TOUR),
                     "requestAudioChunk(): AudioChunkImpl::setChunkState() failed with result=%s.");

    // Last: the original of a request that fails goes back upstream at once, and must not be due a second time.
    RETURN_IF_FAILED(logModule_, incoming_.push(&original),
                     "requestAudioChunk(): Queue::push() failed with result=%s.");
    return RC_OK;
}

ResultCode AudioVolumeControlImpl::adaptVolume_(IAudioChunk const& original, AudioChunkImpl& copy)
{
    Array<short> in;
    Array<short> out;
    RETURN_IF_FAILED(logModule_, original.getAudioData(in),
                     "adaptVolume_(): IAudioChunk::getAudioData() failed with result=%s.");
    RETURN_IF_FAILED(logModule_, copy.pullAudioData(out),
                     "adaptVolume_(): AudioChunkImpl::pullAudioData() failed with result=%s.");
    short* const scaled = out.resizeForOverwrite(in.count());
    if (scaled == nullptr)
        return LOG_FAILURE(logModule_, "adaptVolume_(): Array::resize() failed.");

    // Samples are planar: 960 samples in 2 channels are 480 frames, and the second channel starts
    // at 480. The channel count is raised to at least 1 because apply() divides by it. At level 50
    // the applied gain is 16383 / 32768, so a sample of 1000 becomes 499.
    gain_.apply(in.data(), in.count(), std::max(original.getAudioFormat().getChannelCount(), 1), scaled);
    RETURN_IF_FAILED(logModule_, copy.setAudioData(out),
                     "adaptVolume_(): AudioChunkImpl::setAudioData() failed with result=%s.");
    RETURN_IF_FAILED(logModule_, copy.setChunkState(AudioChunkImpl::CHUNK_FILLED),
                     "adaptVolume_(): AudioChunkImpl::setChunkState() failed with result=%s.");
    RETURN_IF_FAILED(logModule_, copy.setTimestamp(original.getTimestamp()),
                     "adaptVolume_(): AudioChunkImpl::setTimestamp() failed with result=%s.");
    return RC_OK;
}

ResultCode AudioVolumeControlImpl::announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex);
    if (!entry)
        return entry.result();

    AudioSinkImpl::ReturnUnderWay const returning(sink_(sourceIndex));
    ScopedLock const lock(processorMutex_);
    // Logged but not fatal: without a pool takeBack_ treats the chunk as an original, and it still
    // goes upstream.
    if (!shadowPool_)
        LOG_ERROR(logModule_,
                  "announceReturnedAudioChunk(): internal param check failed. shadow chunk buffer is null.");
    IAudioChunk const* const original = takeBack_(chunk);
    if (original == nullptr)
        return RC_OK;

    // Destroyed before the lock above, so the mutex is taken again first and then released once.
    ScopedUnlock const unlock(processorMutex_);
    return sink_(sourceIndex).announceReturnAudioChunk(original);
}

IAudioChunk const* AudioVolumeControlImpl::takeBack_(IAudioChunk const* chunk)
{
    // Checked first, because the originals of these copies were dropped when the new source
    // connected. Popping incoming_ for them would send back an original of the present producer
    // too early.
    if (retiredPool_ && retiredPool_->yourChunk(chunk))
        return nullptr;
    // A chunk that the pool does not know was lent unscaled, so it is itself due upstream. For a
    // copy, the oldest original is popped without comparing the two, which relies on copies coming
    // back in the order they were fetched.
    AudioChunkImpl* const copy = shadowPool_ ? shadowPool_->findChunk(chunk) : nullptr;
    if (copy == nullptr)
        return chunk;

    // The pool refuses a copy that a clean-up has taken back, and its original has gone upstream already.
    return shadowPool_->returnChunk(copy) == RC_OK ? incoming_.pop() : nullptr;
}

ResultCode AudioVolumeControlImpl::announceSinkDisconnected(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    // The pool was kept only for copies that this consumer might hold, and it is now gone.
    retiredPool_.reset();
    return cleanUp_(sourceIndex);
}

// Chunks that are still out

ResultCode AudioVolumeControlImpl::cleanUp_(int index)
{
    if (!shadowPool_) {
        LOG_ERROR(logModule_, "cleanUp_(): internal param check failed. shadow chunk buffer is null.");
        return RC_OK;
    }

    // Counted first: a fetch that comes while the mutex is released queues an original that must stay.
    AudioSinkImpl::ReturnUnderWay const returning(sink_(index));
    // Must come before the mutex is first released. A copy that comes back during the loop is then
    // refused by the pool, so takeBack_ does not pop an original that this loop is about to
    // return.
    ResultCode rc = resetShadowPool_(__func__);
    // With 3 originals waiting, left starts at 3; one queued meanwhile by a new fetch is the
    // fourth and stays. The isEmpty() check covers a queue that shrinks while the mutex is
    // released.
    for (int left = incoming_.size(); left > 0 && !incoming_.isEmpty(); --left) {
        IAudioChunk const* const original = incoming_.pop();
        ScopedUnlock const unlock(processorMutex_);
        rc = sink_(index).announceReturnAudioChunk(original);
        LOG_IF_FAILED(logModule_, rc, "cleanUp_(): calling announceReturnAudioChunk() failed with result=%s.");
    }
    return rc;
}

ResultCode AudioVolumeControlImpl::resetShadowPool_(char const* operation)
{
    int onTour = 0;
    RETURN_IF_FAILED(logModule_, shadowPool_->resetBuffer(onTour),
                     "%s(): ChunkBufferQueue::resetBuffer() failed with result=%s.", operation);
    if (onTour > 0)
        LOG_ERROR(logModule_,
                  "%s(): There are %d chunks not returned by the sink, dumping those. Check sinks behavior !!!",
                  operation, onTour);
    return RC_OK;
}

void AudioVolumeControlImpl::dumpIncoming_(char const* operation)
{
    if (!incoming_.isEmpty())
        LOG_WARNING(
            logModule_,
            "%s(): There are still %d incoming chunks waiting to be returned, 0 is expected here, dumping them. Please check module usage.",
            operation, incoming_.size());
    // Drops the pointers without any call upstream, unlike cleanUp_, which returns each original.
    incoming_.clear();
}

} // namespace velora::audio
