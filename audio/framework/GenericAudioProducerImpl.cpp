#include "audio/framework/GenericAudioProducerImpl.h"

#include "audio/framework/ModuleHalf.h"
#include "common/logging/LogScopeBlock.h"

namespace velora::audio {
namespace {

constexpr half::sWords kWords{"source", "Source"};

} // namespace

using common::ScopedLock;

GenericAudioProducerImpl::GenericAudioProducerImpl(char const* name, Array<String> const& sourceNames,
                                                   Array<AudioFormat> const& formats, ResultCode& result)
{
    reportFailure(result, initAudioProducer(name, sourceNames, formats));
}

GenericAudioProducerImpl::~GenericAudioProducerImpl()
{
    common::logging::LogScopeBlock const trace(logModule_, " Destructor", common::logging::kTraceLifetime);
    leaveScenarios();
    half::deleteEnds(sourceCtrlArray_);
}

ResultCode GenericAudioProducerImpl::initAudioProducer(char const* name, Array<String> const& sourceNames,
                                                       Array<AudioFormat> const& formats)
{
    ResultCode const rc = createSources_(name, sourceNames, formats);
    return rc != RC_OK ? rc : registerSources_();
}

ResultCode GenericAudioProducerImpl::createSources_(char const* name, Array<String> const& sourceNames,
                                                    Array<AudioFormat> const& formats)
{
    ScopedLock const lock(producerMutex_);
    if (instanceValid_)
        return RC_ERROR;
    ResultCode rc = half::setNames(logModule_, "velora.audio.GenericAudioProducerImpl", name, instanceName_);
    if (rc == RC_OK)
        rc = half::createEnds(logModule_, kWords, instanceName_, sourceNames, formats, this, sourceCtrlArray_,
                              audioFormatSources_);
    instanceValid_ = rc == RC_OK;
    numSources_ = instanceValid_ ? sourceCtrlArray_.count() : 0;
    return rc;
}

ResultCode GenericAudioProducerImpl::registerSources_()
{
    return half::join(logModule_, kWords, instanceName_, this, registered_);
}

void GenericAudioProducerImpl::leaveScenarios()
{
    half::leave(instanceName_, this, registered_, sourceCtrlArray_);
}

ResultCode GenericAudioProducerImpl::refuseSourceIndex_(int sourceIndex) const
{
    return half::refuseIndex(logModule_, kWords, instanceValid_, sourceIndex);
}

ResultCode GenericAudioProducerImpl::getAudioSource(int sourceIndex, IAudioSource const*& source) const
{
    ResultCode const rc = checkInstanceAndSourceIndex(sourceIndex);
    if (rc == RC_OK)
        source = &source_(sourceIndex);
    return rc;
}

ResultCode GenericAudioProducerImpl::getAudioSourceByName(char const* name, IAudioSource const*& source) const
{
    if (!instanceValid_ || name == nullptr)
        return RC_ERROR;
    return half::findEnd(logModule_, kWords, sourceCtrlArray_, name, &IAudioSource::getSourceName, source);
}

ResultCode GenericAudioProducerImpl::requestGeneratedAudioFormat(int sourceIndex, AudioFormat& format)
{
    ResultCode const rc = checkInstanceAndSourceIndex(sourceIndex);
    if (rc == RC_OK)
        format = sourceFormat_(sourceIndex);
    return rc;
}

AudioFormat GenericAudioProducerImpl::sourceFormat_(int sourceIndex) const
{
    ScopedLock const lock(producerMutex_);
    return audioFormatSources_[sourceIndex];
}

void GenericAudioProducerImpl::setSourceFormat_(int sourceIndex, AudioFormat const& format)
{
    ScopedLock const lock(producerMutex_);
    audioFormatSources_.set(sourceIndex, format);
}

} // namespace velora::audio
