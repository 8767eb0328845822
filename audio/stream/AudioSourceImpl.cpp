/*
 * Stands between a producing module and the sink that consumes from it: the sink's requests go to
 * the module's callback with this output's index, and the module's announcements go to the sink.
 * Apart from the format query, such a call first opens a `Sink` use of the shared link and gives
 * up when there is none. Connecting sets the link before the module is told; disconnecting clears
 * it, tells the module, then waits for calls still inside. Only a fetch holds the mutex across the
 * module's callback.
 */
#include "audio/stream/AudioSourceImpl.h"

#include "audio/stream/RawAudioLog.h"

namespace velora::audio {

using common::ScopedLock;

ConnectionEnd::sRole const AudioSourceImpl::kRole{"velora.audio.AudioSourceImpl", "source", "sink",
                                                  "IAudioSourceCallback"};

// Without a callback the object still exists, but `audioSinkConnected` refuses any sink. A set
// link therefore implies a callback, and the requests that check the link need no null check.
AudioSourceImpl::AudioSourceImpl(String const& moduleName, String const& sourceName, int sourceIndex,
                                 IAudioSourceCallback* callback, ResultCode& result)
    : ConnectionEnd(kRole, moduleName, sourceName, sourceIndex, callback != nullptr, result), callback_(callback)
{}

AudioSourceImpl::~AudioSourceImpl()
{
    waitForCalls();
}

// The connection

ResultCode AudioSourceImpl::getGeneratedAudioFormat(AudioFormat& format) const
{
    if (callback_ == nullptr)
        return LOG_FAILURE(logModule_,
                           "getGeneratedAudioFormat(): module has no registered callbacks (IAudioSourceCallback).");
    return callback_->requestGeneratedAudioFormat(index_, format);
}

ResultCode AudioSourceImpl::audioSinkConnected(IAudioSink const* sink)
{
    if (sink == nullptr)
        return LOG_FAILURE(logModule_, "audioSinkConnected(): the passed pointer to the sink is invalid (0x0).");
    if (callback_ == nullptr)
        return noCallback_(__func__, RC_ERROR);
    if (!connectedSink_.set(sink))
        return LOG_FAILURE(logModule_, "audioSinkConnected(): module is already connected to a sink.");

    ResultCode const rc = callback_->announceSinkConnected(index_);
    // Requests may have come in since the link was set, so the refusal is returned only when other
    // threads have left the module.
    if (rc != RC_OK) {
        LOG_ERROR(logModule_, "audioSinkConnected(): callback class returned with an error, rolling back.");
        forgetSink_();
        waitForCalls();
    }
    return rc;
}

ResultCode AudioSourceImpl::audioSinkDisconnected()
{
    if (callback_ == nullptr)
        return noCallback_(__func__, RC_ERROR);
    // Cleared before the module hears of it, so no new request gets through meanwhile. A second
    // disconnection finds the link empty and fails without telling the module again.
    if (!forgetSink_())
        return notConnected_(__func__, RC_ERROR);

    ResultCode const rc = callback_->announceSinkDisconnected(index_);
    waitForCalls();
    logRawAudioEnd(logModule_);
    return rc;
}

bool AudioSourceImpl::forgetSink_()
{
    // A fetch holds this mutex across the module's callback, so the link is cleared either before
    // the fetch checks it or after the callback has returned.
    ScopedLock const lock(mutex_);
    return connectedSink_.clear() != nullptr;
}

// The sink's requests

bool AudioSourceImpl::isActive() const
{
    Sink const sink(connectedSink_);
    return sink ? callback_->requestIsActive(index_) : notConnected_(" isActive", false);
}

ResultCode AudioSourceImpl::startGeneratingData() const
{
    Sink const sink(connectedSink_);
    return sink ? callback_->requestStartGeneratingData(index_) : notConnected_(" startGeneratingData", RC_ERROR);
}

ResultCode AudioSourceImpl::stopGeneratingData() const
{
    Sink const sink(connectedSink_);
    return sink ? callback_->requestStopGeneratingData(index_) : notConnected_(" stopGeneratingData", RC_ERROR);
}

int AudioSourceImpl::getChunksAvailableForSink() const
{
    Sink const sink(connectedSink_);
    return sink ? callback_->requestChunksAvailable(index_) : notConnected_(" getChunksAvailableForSink", 0);
}

ResultCode AudioSourceImpl::getAudioChunkForSink(IAudioChunk const*& chunk)
{
    Sink const sink(connectedSink_);
    ScopedLock const lock(mutex_);
    // The sink may leave while this call waits for the mutex, which the use opened before would
    // not show; hence the second look under the lock.
    if (!sink || !connectedSink_.isSet())
        return notConnected_(" getAudioChunkForSink", RC_ERROR);

    ResultCode const rc = callback_->requestAudioChunk(index_, chunk);
    // Success with a null chunk is logged as an error too, but the module's code goes back
    // unchanged, so callers must check the pointer as well.
    if (rc != RC_OK || chunk == nullptr)
        LOG_ERROR(
            logModule_,
            "getAudioChunkForSink(): failed to retrieve chunk from registerd callback class (IAudioSourceCallback).");
    else
        dump_(__func__, *chunk);
    return rc;
}

ResultCode AudioSourceImpl::returnAudioChunkFromSink(IAudioChunk const* chunk)
{
    // Takes no mutex here, so a chunk can come back while another is being fetched.
    Sink const sink(connectedSink_);
    if (!sink)
        return notConnected_(" returnAudioChunkFromSink", RC_ERROR);
    if (chunk == nullptr)
        return LOG_FAILURE(logModule_, "returnAudioChunkFromSink(): the passed pointer to the chunk is invalid (0x0).");
    return callback_->announceReturnedAudioChunk(index_, chunk);
}

ResultCode AudioSourceImpl::confirmSuccessorsAudioChunkConsumption(long long timeStamp, eConsumptionType type)
{
    Sink const sink(connectedSink_);
    return sink ? callback_->announceSuccessorsAudioChunkConsumption(index_, timeStamp, type)
                : notConnected_(" confirmSuccessorsAudioChunkConsumption", RC_ERROR);
}

// The module's announcements

ResultCode AudioSourceImpl::lateOrNotConnected_(char const* operation) const
{
    // A scenario ends downstream first, so what the module says meanwhile has nobody to go to.
    return connectedSink_.wasLeft() ? RC_OK : notConnected_(operation, RC_ERROR);
}

ResultCode AudioSourceImpl::announceChunksAvailable() const
{
    // No mutex is held across the call, so the sink may call `getAudioChunkForSink` from inside
    // the announcement.
    Sink const sink(connectedSink_);
    return sink ? sink->chunksAvailable() : lateOrNotConnected_(__func__);
}

ResultCode AudioSourceImpl::announceFramesDropped() const
{
    Sink const sink(connectedSink_);
    return sink ? sink->framesDropped() : lateOrNotConnected_(__func__);
}

ResultCode AudioSourceImpl::announceSourceClosed() const
{
    Sink const sink(connectedSink_);
    return sink ? sink->sourceClosed() : lateOrNotConnected_(__func__);
}

ResultCode AudioSourceImpl::requestAbortProcessing() const
{
    Sink const sink(connectedSink_);
    return sink ? sink->abortProcessing() : lateOrNotConnected_(__func__);
}

} // namespace velora::audio
