#include "audio/stream/AudioSinkImpl.h"

#include "audio/stream/RawAudioLog.h"

namespace velora::audio {

using common::ScopedLock;

ConnectionEnd::sRole const AudioSinkImpl::kRole{"velora.audio.AudioSinkImpl", "sink", "source", "IAudioSinkCallback"};

AudioSinkImpl::AudioSinkImpl(String const& moduleName, String const& sinkName, int sinkIndex,
                             IAudioSinkCallback* callback, ResultCode& result)
    : ConnectionEnd(kRole, moduleName, sinkName, sinkIndex, callback != nullptr, result), callback_(callback)
{}

AudioSinkImpl::~AudioSinkImpl()
{
    if (confirming_ != nullptr)
        *confirming_ = true;
    waitForCalls();
}

// The manager's calls

ResultCode AudioSinkImpl::getDesiredAudioFormat(AudioFormat& format) const
{
    return callback_ != nullptr ? callback_->requestDesiredAudioFormat(index_, format)
                                : noCallback_(__func__, RC_ERROR);
}

bool AudioSinkImpl::isAudioFormatSupported(AudioFormat& format) const
{
    return callback_ != nullptr ? callback_->requestAudioFormatSupported(index_, format) : noCallback_(__func__, false);
}

ResultCode AudioSinkImpl::connectAudioSource(IAudioSource const* source)
{
    if (source == nullptr)
        return LOG_FAILURE(logModule_, "connectAudioSource(): the passed pointer to the source is invalid (0x0).");
    if (callback_ == nullptr)
        return noCallback_(__func__, RC_ERROR);
    if (!connectedSource_.set(source))
        return LOG_FAILURE(logModule_, "connectAudioSource(): module is already connected to a source.");

    // Before anybody is told, because an output fetches as soon as it hears of the connection.
    lending_ = eLending::Open;
    heard_ = eHeard::Nothing;
    expectNewStream_();

    // The source's module may end the connection from inside its callback, or destroy this end's module and with it
    // this end, which then touches nothing of its own.
    bool destroyed = false;
    confirming_ = &destroyed;
    ResultCode const confirmed = const_cast<IAudioSource*>(source)->audioSinkConnected(this);
    if (destroyed)
        return RC_ERROR;
    confirming_ = nullptr;
    if (confirmConnection_(confirmed) == RC_OK)
        return RC_OK;
    forgetSource_();
    waitForCalls();
    return RC_ERROR;
}

ResultCode AudioSinkImpl::confirmConnection_(ResultCode confirmed)
{
    if (confirmed != RC_OK)
        return LOG_FAILURE(
            logModule_,
            "connectAudioSource(): confirming the connection with the remote source returned an error, rolling back.");
    // Ended already, by whoever the source's callback destroyed: the module never hears of it.
    if (!connectedSource_.isSet())
        return RC_ERROR;
    heard_ = eHeard::Connection;
    if (callback_->announceSourceConnected(index_) == RC_OK)
        return RC_OK;

    LOG_ERROR(logModule_, "connectAudioSource(): callback class returned with an error, rolling back.");
    // Through the link: the callback may have ended the connection already, and destroyed the source's module.
    IAudioSource* const stillConnected = forgetSource_();
    if (stillConnected != nullptr && stillConnected->audioSinkDisconnected() != RC_OK)
        LOG_ERROR(
            logModule_,
            "connectAudioSource(): error recovery teardown of the connection with the remote source returned an error.");
    return RC_ERROR;
}

ResultCode AudioSinkImpl::disconnectAudioSource()
{
    if (callback_ == nullptr)
        return noCallback_(__func__, RC_ERROR);
    if (!connectedSource_.isSet()) {
        LOG_INFO(logModule_, " disconnectAudioSource(): module is not connected to a source.");
        return RC_OK;
    }

    // Lending ends before the module is told, so that what it holds then is all that it must return, and can. The
    // count stays, because the module may judge by it whether the stream has ended.
    {
        ScopedLock const lock(mutex_);
        if (lending_ == eLending::Open)
            lending_ = eLending::Refused;
    }
    // Once, and only what it heard of: a module that the callback destroys may end the connection again from inside.
    bool const moduleAgreed = std::exchange(heard_, eHeard::End) != eHeard::Connection ||
                              callback_->announceSourceDisconnected(index_) == RC_OK;

    // The module has given back what it holds; what another thread of it was giving back goes through first.
    returns_.waitForOthers();
    IAudioSource* const source = forgetSource_();
    bool const sourceAgreed = source == nullptr || source->audioSinkDisconnected() == RC_OK;

    // Last, because telling the two modules may be what lets a blocked call finish.
    waitForCalls();
    logRawAudioEnd(logModule_);
    return toResult(moduleAgreed && sourceAgreed);
}

IAudioSource* AudioSinkImpl::forgetSource_()
{
    ScopedLock const lock(mutex_);
    return connectedSource_.clear();
}

// The source's announcements

ResultCode AudioSinkImpl::lateOrNotConnected_(char const* operation) const
{
    // The source hears of a disconnection after this end has let go, and may announce in between.
    return connectedSource_.wasLeft() ? RC_OK : notConnected_(operation, RC_ERROR);
}

ResultCode AudioSinkImpl::chunksAvailable()
{
    Source const source(connectedSource_);
    return source ? callback_->announceChunksAvailable(index_) : lateOrNotConnected_(" chunksAvailable");
}

ResultCode AudioSinkImpl::framesDropped()
{
    Source const source(connectedSource_);
    return source ? callback_->announceFramesDropped(index_) : lateOrNotConnected_(" framesDropped");
}

ResultCode AudioSinkImpl::sourceClosed()
{
    Source const source(connectedSource_);
    if (!source)
        return lateOrNotConnected_(__func__);
    ResultCode const rc = callback_->announceSourceClosed(index_);

    // Counted under the lock, so that no fetch falls between the count and its use. A host that was waiting for this
    // close may have disconnected already, which is no fault.
    ScopedLock const lock(mutex_);
    if (!connectedSource_.isSet())
        return rc;
    int const remaining = source->getChunksAvailableForSink();
    if (remaining < 0)
        LOG_WARNING(logModule_,
                    "sourceClosed(): requestChunksAvailable() failed --> first chunk logging can be incorrect.");
    expectNewStream_(std::max(remaining, 0));
    return rc;
}

ResultCode AudioSinkImpl::abortProcessing()
{
    Source const source(connectedSource_);
    if (!source)
        return lateOrNotConnected_(__func__);
    ResultCode const rc = callback_->requestAbortProcessing(index_);
    expectNewStream_();
    return rc;
}

// The module's requests

ResultCode AudioSinkImpl::requestGeneratedAudioFormat(AudioFormat& format) const
{
    Source const source(connectedSource_);
    return source ? source->getGeneratedAudioFormat(format) : notConnected_(__func__, RC_ERROR);
}

bool AudioSinkImpl::requestIsActive() const
{
    Source const source(connectedSource_);
    return source ? source->isActive() : notConnected_(__func__, false);
}

ResultCode AudioSinkImpl::requestStartGeneratingData()
{
    Source const source(connectedSource_);
    if (!source)
        return notConnected_(__func__, RC_ERROR);
    expectNewStream_();
    return source->startGeneratingData();
}

ResultCode AudioSinkImpl::requestStopGeneratingData() const
{
    Source const source(connectedSource_);
    return source ? source->stopGeneratingData() : notConnected_(__func__, RC_ERROR);
}

int AudioSinkImpl::requestChunksAvailable() const
{
    Source const source(connectedSource_);
    if (!source)
        return notConnected_(__func__, -1);
    return lending_ == eLending::Ended ? 0 : source->getChunksAvailableForSink();
}

ResultCode AudioSinkImpl::requestAudioChunk(IAudioChunk const*& chunk)
{
    Source const source(connectedSource_);
    ScopedLock const lock(mutex_);
    chunk = nullptr;
    if (!source || !connectedSource_.isSet())
        return notConnected_(__func__, RC_ERROR);
    // A module that has not yet heard of the end asks in good faith.
    if (lending_ != eLending::Open)
        return RC_ERROR;

    ResultCode const rc = source->getAudioChunkForSink(chunk);
    if (rc != RC_OK || chunk == nullptr) {
        LOG_ERROR(logModule_, "requestAudioChunk(): failed to retrieve chunk from connected source.");
        return rc;
    }
    dump_(__func__, *chunk);
    ++fetched_;
    noteFetch_();
    return RC_OK;
}

ResultCode AudioSinkImpl::announceReturnAudioChunk(IAudioChunk const* chunk) const
{
    if (chunk == nullptr)
        return LOG_FAILURE(logModule_, "announceReturnAudioChunk(): the passed pointer to the chunk is invalid (0x0).");
    Source const source(connectedSource_);
    ++returned_;
    return source ? source->returnAudioChunkFromSink(chunk) : notConnected_(__func__, RC_ERROR);
}

ResultCode AudioSinkImpl::announceSuccessorsAudioChunkConsumption(long long timeStamp,
                                                                  IAudioSource::eConsumptionType type) const
{
    Source const source(connectedSource_);
    return source ? source->confirmSuccessorsAudioChunkConsumption(timeStamp, type) : notConnected_(__func__, RC_ERROR);
}

bool AudioSinkImpl::endFetching()
{
    // A chunk that is on its way back is not out.
    returns_.waitForOthers();
    ScopedLock const lock(mutex_);
    lending_ = eLending::Ended;
    return fetched_ != returned_;
}

// The first chunk of a stream

void AudioSinkImpl::expectNewStream_(int remaining)
{
    ScopedLock const lock(mutex_);
    closedStreamChunks_ = remaining;
    firstChunkPending_ = firstChunkPending_ || remaining == 0;
}

void AudioSinkImpl::noteFetch_()
{
    if (std::exchange(firstChunkPending_, false))
        LOG_INFO(logModule_, "requestAudioChunk(): First audio chunk fetched.");
    else if (closedStreamChunks_ > 0 && --closedStreamChunks_ == 0)
        firstChunkPending_ = true;
}

} // namespace velora::audio
