/*
 * Keeps the input side of a module: one sink for each name, the format that each sink wants, and
 * the registration with the manager. Initialisation has two steps, createSinks_() under
 * consumerMutex_ and then registerSinks_() without it; leaveScenarios() takes the module out
 * again. Later calls pass the index check, which reads the sink count without a lock, and copy
 * formats in or out under the mutex.
 */
#include "audio/framework/GenericAudioConsumerImpl.h"

#include "audio/framework/ModuleHalf.h"
#include "common/logging/LogScopeBlock.h"

namespace velora::audio {
namespace {

constexpr half::sWords kWords{"sink", "Sink"};

} // namespace

using common::ScopedLock;

GenericAudioConsumerImpl::GenericAudioConsumerImpl(char const* name, Array<String> const& sinkNames,
                                                   Array<AudioFormat> const& formats, ResultCode& result)
{
    reportFailure(result, initAudioConsumer(name, sinkNames, formats));
}

GenericAudioConsumerImpl::~GenericAudioConsumerImpl()
{
    common::logging::LogScopeBlock const trace(logModule_, " Destructor", common::logging::kTraceLifetime);
    // Must precede the deletion, since a scenario could otherwise still call into a sink that is
    // gone.
    leaveScenarios();
    half::deleteEnds(sinkCtrlArray_);
}

ResultCode GenericAudioConsumerImpl::initAudioConsumer(char const* name, Array<String> const& sinkNames,
                                                       Array<AudioFormat> const& formats)
{
    ResultCode const rc = createSinks_(name, sinkNames, formats);
    // The lock of createSinks_() is released by now. A scenario may call in as soon as the module
    // is registered, and the format requests take the same mutex.
    return rc != RC_OK ? rc : registerSinks_();
}

ResultCode GenericAudioConsumerImpl::createSinks_(char const* name, Array<String> const& sinkNames,
                                                  Array<AudioFormat> const& formats)
{
    ScopedLock const lock(consumerMutex_);
    if (instanceValid_)
        return RC_ERROR;
    ResultCode rc = half::setNames(logModule_, "velora.audio.GenericAudioConsumerImpl", name, instanceName_);
    if (rc == RC_OK)
        rc = half::createEnds(logModule_, kWords, instanceName_, sinkNames, formats, this, sinkCtrlArray_,
                              audioFormatSinks_);
    instanceValid_ = rc == RC_OK;
    // The count stays 0 unless all sinks were created, so the range check in the header refuses
    // every index of an invalid module without asking instanceValid_. With two sinks, 0 and 1
    // pass, while -1 and 2 go to refuseSinkIndex_().
    numSinks_ = instanceValid_ ? sinkCtrlArray_.count() : 0;
    return rc;
}

ResultCode GenericAudioConsumerImpl::registerSinks_()
{
    return half::join(logModule_, kWords, instanceName_, this, registered_);
}

void GenericAudioConsumerImpl::leaveScenarios()
{
    half::leave(instanceName_, this, registered_, sinkCtrlArray_);
}

ResultCode GenericAudioConsumerImpl::refuseSinkIndex_(int sinkIndex) const
{
    return half::refuseIndex(logModule_, kWords, instanceValid_, sinkIndex);
}

ResultCode GenericAudioConsumerImpl::getAudioSink(int sinkIndex, IAudioSink const*& sink) const
{
    ResultCode const rc = checkInstanceAndSinkIndex(sinkIndex);
    // On failure the caller's pointer keeps its old value.
    if (rc == RC_OK)
        sink = &sink_(sinkIndex);
    return rc;
}

ResultCode GenericAudioConsumerImpl::getAudioSinkByName(char const* name, IAudioSink const*& sink) const
{
    if (!instanceValid_ || name == nullptr)
        return RC_ERROR;
    return half::findEnd(logModule_, kWords, sinkCtrlArray_, name, &IAudioSink::getSinkName, sink);
}

ResultCode GenericAudioConsumerImpl::requestDesiredAudioFormat(int sinkIndex, AudioFormat& format)
{
    ResultCode const rc = checkInstanceAndSinkIndex(sinkIndex);
    if (rc == RC_OK)
        format = sinkFormat_(sinkIndex);
    return rc;
}

bool GenericAudioConsumerImpl::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return false;
    // One copy serves all the comparisons, so they cannot mix two formats if another thread sets a
    // new one meanwhile.
    AudioFormat const desired = sinkFormat_(sinkIndex);
    // Only the chunk length may differ, and only downwards. If 480 samples per channel are
    // desired, 240 are accepted and 960 refused; another sample type, rate or channel count is
    // refused at any length.
    return format.getSampleType() == desired.getSampleType() && format.getFrequency() == desired.getFrequency() &&
           format.getSamplesPerChannel() <= desired.getSamplesPerChannel() &&
           format.getChannelCount() == desired.getChannelCount();
}

AudioFormat GenericAudioConsumerImpl::sinkFormat_(int sinkIndex) const
{
    // The format is returned by value, so the caller works on its copy after the lock has gone.
    ScopedLock const lock(consumerMutex_);
    return audioFormatSinks_[sinkIndex];
}

void GenericAudioConsumerImpl::setSinkFormat_(int sinkIndex, AudioFormat const& format)
{
    ScopedLock const lock(consumerMutex_);
    audioFormatSinks_.set(sinkIndex, format);
}

} // namespace velora::audio
