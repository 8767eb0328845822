/*
 * Joins a consumer half and a producer half into one module and links sink i with source i.
 * Announcements from the predecessor go down through sourceAcross_(), requests from the successor
 * go up through sinkAcross_(), and both need an index that exists on either side. A disconnected
 * input is not simply forwarded: its lent chunks are recalled and the outputs are checked.
 * Initialisation completes both halves before it registers them, and leaveScenarios() ends the
 * producer half, the consumer half and then the shutdown guard.
 */
#include "audio/framework/GenericAudioProcessorImpl.h"

#include "audio/framework/ModuleHalf.h"

namespace velora::audio {

GenericAudioProcessorImpl::GenericAudioProcessorImpl(char const* name, Array<String> const& sourceNames,
                                                     Array<String> const& sinkNames,
                                                     Array<AudioFormat> const& sourceFormats,
                                                     Array<AudioFormat> const& sinkFormats, ResultCode& result)
{
    reportFailure(result, initAudioProcessor(name, sourceNames, sinkNames, sourceFormats, sinkFormats));
}

GenericAudioProcessorImpl::~GenericAudioProcessorImpl()
{
    // The derived part is already destroyed here, and virtual calls end in this class. A derived
    // module therefore leaves in its own destructor, which turns this call into a repeat without
    // effect.
    leaveScenarios();
}

ResultCode GenericAudioProcessorImpl::initAudioProcessor(char const* name, Array<String> const& sourceNames,
                                                         Array<String> const& sinkNames,
                                                         Array<AudioFormat> const& sourceFormats,
                                                         Array<AudioFormat> const& sinkFormats)
{
    // The consumer's own flag is asked too, so a half that was initialised by itself is refused
    // before its log module is overwritten below.
    if (instanceValid_ || GenericAudioConsumerImpl::instanceValid_)
        return RC_ERROR;
    ResultCode rc = half::setNames(logModule_, "velora.audio.GenericAudioProcessorImpl", name, instanceName_);
    // The processor's logModule_ hides the members of the same name in its halves. Each half logs
    // through its own, for example when it refuses an index, and so needs a copy.
    GenericAudioConsumerImpl::logModule_ = logModule_;
    GenericAudioProducerImpl::logModule_ = logModule_;

    // Both halves are complete before either is registered, because a scenario may call in from then on.
    if (rc == RC_OK)
        rc = createSinks_(name, sinkNames, sinkFormats);
    if (rc == RC_OK)
        rc = createSources_(name, sourceNames, sourceFormats);
    // Set before the registration, so that a callback arriving at once finds the module valid.
    instanceValid_ = rc == RC_OK;
    if (rc == RC_OK)
        rc = registerSinks_();
    return rc == RC_OK ? registerSources_() : rc;
}

void GenericAudioProcessorImpl::leaveScenarios()
{
    // The names are qualified because this method hides those of the halves. The guard closes
    // last, so callbacks that come while the scenarios are being ended are still admitted.
    GenericAudioProducerImpl::leaveScenarios();
    GenericAudioConsumerImpl::leaveScenarios();
    shutdownSync_.prepareShutdown();
}

void GenericAudioProcessorImpl::setPathFormat_(int index, AudioFormat const& format)
{
    // These are two separate steps: a reader on another thread can meet the new sink format
    // together with the old source format.
    setSinkFormat_(index, format);
    setSourceFormat_(index, format);
}

void GenericAudioProcessorImpl::recallChunks_(int index)
{
    // The caller vouches for the source index; only the sink index is tested here. With one sink
    // and two sources, index 1 stops at the first condition. endFetching() stands last because it
    // also acts on the sink, and is not reached when no consumer is connected. The abort is a
    // virtual call, so a module's override receives it.
    if (index < numSinks_ && source_(index).requestIsConnected() && sink_(index).endFetching())
        requestAbortProcessing(index);
}

AudioSinkImpl* GenericAudioProcessorImpl::sinkAcross_(char const* operation, int sourceIndex) const
{
    // The side that was called is checked first, and a failure there skips the second check. With
    // two sources and one sink, source 1 passes the first check and fails the second, so the
    // caller gets null.
    if (checkInstanceAndSourceIndex(sourceIndex) == RC_OK && checkInstanceAndSinkIndex(sourceIndex) == RC_OK)
        return &sink_(sourceIndex);
    CallbackEntry::logBadIndex(logModule_, operation, eBadIndexText::OutOfRange);
    return nullptr;
}

AudioSourceImpl* GenericAudioProcessorImpl::sourceAcross_(char const* operation, int sinkIndex) const
{
    if (checkInstanceAndSinkIndex(sinkIndex) == RC_OK && checkInstanceAndSourceIndex(sinkIndex) == RC_OK)
        return &source_(sinkIndex);
    CallbackEntry::logBadIndex(logModule_, operation, eBadIndexText::OutOfRange);
    return nullptr;
}

// Downstream

ResultCode GenericAudioProcessorImpl::announceSourceDisconnected(int sinkIndex)
{
    // A sink index tested against the sources: the recall below works on the source of the same
    // number.
    if (checkInstanceAndSourceIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    // Done before the outputs are examined, so the chunks are recalled even when the result is a
    // failure.
    recallChunks_(sinkIndex);

    ResultCode rc = RC_OK;
    // Looks at all outputs, not just the one across from sinkIndex. If source 1 is still
    // connected, disconnecting sink 0 fails as well, and each connected output gets its own log
    // line.
    for (AudioSourceImpl const* source : sourceCtrlArray_) {
        if (source->requestIsConnected())
            rc = LOG_FAILURE(logModule_, "announceSourceDisconnected(%i): source \"%s\" still connected to a sink",
                             sinkIndex, source->getSourceName());
    }
    return rc;
}

ResultCode GenericAudioProcessorImpl::announceChunksAvailable(int sinkIndex)
{
    AudioSourceImpl const* const source = sourceAcross_(__func__, sinkIndex);
    return source != nullptr ? source->announceChunksAvailable() : RC_ERROR;
}

ResultCode GenericAudioProcessorImpl::announceFramesDropped(int sinkIndex)
{
    AudioSourceImpl const* const source = sourceAcross_(__func__, sinkIndex);
    return source != nullptr ? source->announceFramesDropped() : RC_ERROR;
}

ResultCode GenericAudioProcessorImpl::announceSourceClosed(int sinkIndex)
{
    AudioSourceImpl const* const source = sourceAcross_(__func__, sinkIndex);
    return source != nullptr ? source->announceSourceClosed() : RC_ERROR;
}

ResultCode GenericAudioProcessorImpl::requestAbortProcessing(int sinkIndex)
{
    AudioSourceImpl const* const source = sourceAcross_(__func__, sinkIndex);
    return source != nullptr ? source->requestAbortProcessing() : RC_ERROR;
}

// Upstream

bool GenericAudioProcessorImpl::requestIsActive(int sourceIndex)
{
    AudioSinkImpl const* const sink = sinkAcross_(__func__, sourceIndex);
    return sink != nullptr && sink->requestIsActive();
}

ResultCode GenericAudioProcessorImpl::requestStartGeneratingData(int sourceIndex)
{
    LOG_INFO(logModule_, "requestStartGeneratingData ->");
    AudioSinkImpl* const sink = sinkAcross_(__func__, sourceIndex);
    return sink != nullptr ? sink->requestStartGeneratingData() : RC_ERROR;
}

ResultCode GenericAudioProcessorImpl::requestStopGeneratingData(int sourceIndex)
{
    LOG_INFO(logModule_, "requestStopGeneratingData ->");
    AudioSinkImpl const* const sink = sinkAcross_(__func__, sourceIndex);
    return sink != nullptr ? sink->requestStopGeneratingData() : RC_ERROR;
}

int GenericAudioProcessorImpl::requestChunksAvailable(int sourceIndex)
{
    AudioSinkImpl const* const sink = sinkAcross_(__func__, sourceIndex);
    // The result is a count, so a missing sink reads as nothing to fetch and not as an error code.
    return sink != nullptr ? sink->requestChunksAvailable() : 0;
}

ResultCode GenericAudioProcessorImpl::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    AudioSinkImpl* const sink = sinkAcross_(__func__, sourceIndex);
    // The pointer is passed on as the sink delivers it. The chunk stays out until
    // announceReturnedAudioChunk() brings it back under the same index, and such loans are what
    // recallChunks_() is concerned with.
    return sink != nullptr ? sink->requestAudioChunk(chunk) : RC_ERROR;
}

ResultCode GenericAudioProcessorImpl::announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk)
{
    AudioSinkImpl const* const sink = sinkAcross_(__func__, sourceIndex);
    return sink != nullptr ? sink->announceReturnAudioChunk(chunk) : RC_ERROR;
}

ResultCode GenericAudioProcessorImpl::announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                                              IAudioSource::eConsumptionType type)
{
    AudioSinkImpl const* const sink = sinkAcross_(__func__, sourceIndex);
    return sink != nullptr ? sink->announceSuccessorsAudioChunkConsumption(timeStamp, type) : RC_ERROR;
}

} // namespace velora::audio
