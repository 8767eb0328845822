// The output wrapper's construction, connection and abort.
#include "audio/endpoints/AudioOutputWrapper.h"

#include "audio/config/IAudioOutputWrapperConfig.h"
#include "audio/framework/CallbackEntry.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/stream/RawAudioLog.h"

namespace velora::audio {

using common::ScopedLock;
using common::logging::kTraceLifetime;
using common::logging::LogScopeBlock;

AudioOutputWrapper::AudioOutputWrapper(char const* name, IAudioOutput* output, ResultCode& result,
                                       eRefusalLog refusalLog)
    : Thread("AOW_", name), output_(output), refusalLog_(refusalLog)
{
    logModule_.setName("velora.audio.AudioOutputWrapper", name);
    LogScopeBlock const trace(logModule_, " Constructor", kTraceLifetime);
    reportFailure(result, init_(name));
}

AudioOutputWrapper::~AudioOutputWrapper()
{
    LogScopeBlock const trace(logModule_, " Destructor", kTraceLifetime);
    leaveScenarios();
    {
        ScopedLock const lock(consumerMutex_);
        shuttingDown_ = true;
        wakeWorker_();
    }
    if (join() != RC_OK)
        LOG_ERROR(logModule_, "Des: join() failed.");
}

ResultCode AudioOutputWrapper::init_(char const* name)
{
    auto const unusable = [this](char const* text) {
        LOG_ERROR(logModule_, "%s", text);
        return RC_OUT_OF_MEMORY;
    };
    if (name == nullptr || *name == '\0' || output_ == nullptr)
        return unusable("Con: param check failed.");
    String const& storedName = logModule_.getInstance();
    if (!storedName.isValid())
        return unusable(" Con: unable to create log module name.");
    if (!consumerMutex_.isValid() || !wakeSemaphore_.isValid() || !abortDone_.isValid() || !writeDone_.isValid())
        return unusable("Con: internal param error.");

    std::optional<AudioFormat> const format = askFormat(*output_);
    if (!format)
        return LOG_FAILURE(logModule_, "Con: IAudioOutput implementation returned 0 pointer as audio format.");
    if (!format->isValid())
        return LOG_FAILURE(logModule_, "Con: Output implementation returned invalid audio format.");
    format_ = *format;
    output_->getBufferCount(bufferCount_);
    if (bufferCount_ < 2)
        return LOG_FAILURE(logModule_, "Con: at least 2 buffers are needed to operate audio.");

    if (configure_(storedName) != RC_OK)
        return RC_ERROR;
    if (start() != RC_OK)
        return LOG_FAILURE(logModule_, "Con: failed to start worker thread.");
    return initAudioConsumer(name, Array<String>::of({storedName}), Array<AudioFormat>::of({format_}));
}

ResultCode AudioOutputWrapper::configure_(String const& name)
{
    IAudioManagerInternal const* const manager = getAudioManager();
    if (manager == nullptr)
        return LOG_FAILURE(logModule_, "Con: unable to retrieve audio manager instance.");
    SharedPtr<IAudioModuleConfig> config;
    if (manager->getAudioModuleConfig(name, config, false) == RC_OUT_OF_MEMORY)
        return RC_OUT_OF_MEMORY;

    ScopedLock const lock(consumerMutex_);
    if (reserveRecords_(kQueueBlockSize) != RC_OK)
        return LOG_FAILURE(logModule_, "Con: reserve array failed.");
    startBurst_ = bufferCount_ / 2;
    if (!config)
        return RC_OK;

    IAudioOutputWrapperConfig const* const settings = config->toAudioOutputWrapper();
    if (settings == nullptr)
        return RC_ERROR;
    alwaysUseThread_ = settings->getOwAlwaysUseThread();
    if (alwaysUseThread_)
        LOG_INFO(logModule_, "Con: activating worker thread explicitly.");
    int const percent = settings->getOwStartBurst();
    startBurst_ = static_cast<int>(static_cast<long long>(bufferCount_) * percent / 100);
    LOG_INFO(logModule_, "Con: using expert config ow_start_burst = \"%i\", calculated \"%i\" start burst buffers.",
             percent, startBurst_);
    return RC_OK;
}

bool AudioOutputWrapper::checkIndex_(char const* operation, int sinkIndex) const
{
    bool const valid = instanceValid_ && sinkIndex == kSinkIndex;
    if (!valid)
        CallbackEntry::logBadIndex(logModule_, operation, eBadIndexText::ParamCheck);
    return valid;
}

bool AudioOutputWrapper::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    // An output takes no shorter chunks either.
    return GenericAudioConsumerImpl::requestAudioFormatSupported(sinkIndex, format) &&
           format.getSamplesPerChannel() == format_.getSamplesPerChannel();
}

ResultCode AudioOutputWrapper::announceFramesDropped(int sinkIndex)
{
    if (!checkIndex_(__func__, sinkIndex))
        return RC_ERROR;
    LOG_WARNING(logModule_, "announceFramesDropped(): framedrops announced.");
    return RC_OK;
}

// The connection

ResultCode AudioOutputWrapper::announceSourceConnected(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    if (ResultCode const rc = output_->open(); rc != RC_OK) {
        LOG_ERROR(logModule_, "announceSourceConnected(): customer open failed.");
        return rc;
    }
    LOG_INFO(logModule_, "announceSourceConnected(): customer open succeeded.");

    ScopedLock const lock(consumerMutex_);
    opened_ = true;
    if (unlocked(consumerMutex_, [this] { return sink_(kSinkIndex).requestStartGeneratingData(); }) != RC_OK)
        LOG_WARNING(logModule_,
                    "announceSourceConnected(): self-acting requestStartGeneratingData() was not successful.");
    catchUp_();
    return RC_OK;
}

ResultCode AudioOutputWrapper::announceSourceDisconnected(int sinkIndex)
{
    if (!checkIndex_(__func__, sinkIndex))
        return RC_ERROR;
    if (sink_(kSinkIndex).requestStopGeneratingData() != RC_OK)
        LOG_WARNING(logModule_,
                    "announceSourceDisconnected(): self-acting requestStopGeneratingData() was not successful.");

    ScopedLock const lock(consumerMutex_);
    opened_ = false;
    while (abortingThreadId_ != kNoThread && abortingThreadId_ != Vantrel_PAL_ThreadGetCurrentID())
        unlocked(consumerMutex_, [this] { return abortDone_.wait(); });
    beginAbort_();
    eEnd end = eEnd::Abort;
    if (writeState_ == WS_WAIT_FOR_START_BURST)
        end = eEnd::Close;
    else if (holdsNothing_())
        writeState_ = WS_ABORTING;
    else
        abortOutput_(__func__);
    writerThreadId_ = kNoThread;

    ResultCode rc = unlocked(consumerMutex_, [this] { return output_->close(); });
    if (rc == RC_OK)
        LOG_INFO(logModule_, "announceSourceDisconnected(): customer close succeeded.");
    else
        LOG_ERROR(logModule_, "announceSourceDisconnected(): customer close failed.");
    logRawAudioEnd(logModule_);
    reportFailure(rc, handBackLeftovers_(__func__, end));

    // Another thread may have a chunk in hand, and this is the last moment at which the source takes it.
    unlocked(consumerMutex_, [this] { sink_(kSinkIndex).waitForReturns(); });
    announcementMissed_ = false;
    endAbort_();
    return rc;
}

// Aborting

ResultCode AudioOutputWrapper::requestAbortProcessing(int sinkIndex)
{
    if (!checkIndex_(__func__, sinkIndex))
        return RC_ERROR;
    ScopedLock const lock(consumerMutex_);
    announcementMissed_ = false;

    // An abort under way covers this one, and an output that holds nothing needs none.
    bool const idle = writeState_ == WS_WAIT_FOR_START_BURST && outstanding_.isEmpty();
    if (writeState_ == WS_ABORTING || abortingThreadId_ != kNoThread || idle || holdsNothing_()) {
        writeState_ = WS_ABORTING;
        writerThreadId_ = kNoThread;
        return RC_OK;
    }

    beginAbort_();
    ResultCode rc = abortOutput_(__func__);
    logRawAudioEnd(logModule_);
    reportFailure(rc, handBackLeftovers_(__func__));
    endAbort_();
    return rc;
}

/// A refused write may mean a lost device. What the output holds goes back as in an abort, unplayed, and so does the
/// rest of the stream, fetched by this writer, which keeps its role; the next stream finds the output as after an
/// abort.
void AudioOutputWrapper::endRefusedStream_()
{
    char const* const operation = "requestChunksAndWrite";
    writeState_ = WS_DISCARDING;
    beginAbort_();
    if (unlocked(consumerMutex_, [this] { return output_->abort(); }) != RC_OK)
        LOG_ERROR(logModule_, "%s(): customer abort failed.", operation);
    logRawAudioEnd(logModule_);
    handBackLeftovers_(operation);
    endAbort_();
}

/// After a refused write, before a try of the output: there is nothing to abort.
bool AudioOutputWrapper::holdsNothing_() const
{
    return writeState_ == WS_DISCARDING && outstanding_.isEmpty() && callingThreadId_ == kNoThread;
}

void AudioOutputWrapper::beginAbort_()
{
    abortingThreadId_ = Vantrel_PAL_ThreadGetCurrentID();
    abortDone_.lock();
}

ResultCode AudioOutputWrapper::abortOutput_(char const* operation)
{
    writeState_ = WS_ABORTING;
    writerThreadId_ = kNoThread;
    if (callingThreadId_ != kNoThread && callingThreadId_ != abortingThreadId_) {
        writeDone_.lock();
        unlocked(consumerMutex_, [this] { return writeDone_.wait(); });
    }

    ResultCode const rc = unlocked(consumerMutex_, [this] { return output_->abort(); });
    if (rc != RC_OK)
        LOG_ERROR(logModule_, "%s(): customer abort failed.", operation);
    return rc;
}

void AudioOutputWrapper::endAbort_()
{
    abortingThreadId_ = kNoThread;
    abortDone_.unlock();
    catchUp_();
}

ResultCode AudioOutputWrapper::handBackLeftovers_(char const* operation, eEnd end)
{
    ResultCode rc = handBackProcessed_();
    if (outstanding_.isEmpty())
        return rc;

    if (end == eEnd::Abort)
        LOG_ERROR(logModule_, "%s(): cleaning up %d pending chunks, this is a hint for a malfunctioning audio device.",
                  operation, outstanding_.size());
    long long const now = Vantrel_PAL_getCurrentTime();
    while (!outstanding_.isEmpty())
        reportFailure(rc, handBack_({outstanding_.pop(), now, IAudioSource::CT_ABORTED}, operation));
    return rc;
}

} // namespace velora::audio
