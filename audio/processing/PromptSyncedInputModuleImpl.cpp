// Construction, the callbacks and the watch on the prompt. The state machine has a file of its own.
#include "audio/processing/PromptSyncedInputModuleImpl.h"

#include "audio/config/IPromptSyncedInputModuleConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/stream/TimeStamps.h"
#include "common/logging/Log.h"
#include "platform/core/Clock.h"

namespace velora::audio {

using common::ScopedLock;
using common::logging::LogScopeBlock;

namespace {

constexpr char const* kLogName = "velora.audio.PromptSyncedInputModule";

/// In milliseconds: what an aborted loudspeaker may still play.
constexpr int kAbortDelay = 100;

constexpr int kDefaultBufferChunks = 20;
constexpr int kMinBufferChunks = 10;

constexpr sEntryRules kPlain{RC_OK};
constexpr std::array<common::logging::sTraceStyle, 2> kPathTraces{{
    {common::logging::LL_INFO, "(): (0) ->", "(): <-"},
    {common::logging::LL_INFO, "(): (1) ->", "(): <-"},
}};

sEntryRules traced(int path)
{
    return {RC_OK, eBadIndexText::NamesCheck, path == 0 || path == 1 ? &kPathTraces[path] : nullptr};
}

} // namespace

PromptSyncedInputModuleImpl::PromptSyncedInputModuleImpl(char const* instanceName, ResultCode& result)
{
    logModule_.setName(kLogName, instanceName);
    LogScopeBlock trace(logModule_, "PromptSyncedInputModuleImpl");
    reportFailure(result, trace.finish(initFromConfiguration_(instanceName)));
}

PromptSyncedInputModuleImpl::PromptSyncedInputModuleImpl(char const* instanceName, Array<String> const& sourceNames,
                                                         Array<String> const& sinkNames, int inputDelay,
                                                         int bufferLength, ResultCode& result)
{
    logModule_.setName(kLogName, instanceName);
    LogScopeBlock trace(logModule_, "PromptSyncedInputModuleImpl");
    reportFailure(result, trace.finish(init_(instanceName, sourceNames, sinkNames, inputDelay, bufferLength)));
}

PromptSyncedInputModuleImpl::~PromptSyncedInputModuleImpl()
{
    LogScopeBlock const trace(logModule_, "~PromptSyncedInputModuleImpl");
    leaveScenarios();
}

ResultCode PromptSyncedInputModuleImpl::initFromConfiguration_(char const* instanceName)
{
    if (instanceName == nullptr || *instanceName == '\0')
        return LOG_FAILURE(logModule_, "PromptSyncedInputModuleImpl(): invalid parameter \"instanceName\".");
    IAudioManagerInternal const* const manager = getAudioManager();
    if (manager == nullptr)
        return LOG_FAILURE(logModule_, "PromptSyncedInputModuleImpl(): AudioManagerImpl::getInstance() failed.");
    SharedPtr<IAudioModuleConfig> module;
    if (manager->getAudioModuleConfig(instanceName, module, true) != RC_OK)
        return LOG_FAILURE(logModule_,
                           "PromptSyncedInputModuleImpl(): AudioManagerImpl::getAudioModuleConfig() failed.");
    IPromptSyncedInputModuleConfig const* const config = module->toPromptSyncedInputModule();
    if (config == nullptr)
        return LOG_FAILURE(logModule_, "PromptSyncedInputModuleImpl(): failed to downcast module configuration.");

    int bufferLength = kBufferLengthNotSet;
    if (config->getBufferLengthMs(bufferLength))
        LOG_INFO(logModule_, "PromptSyncedInputModuleImpl(): Set optional parameter \"buffer_length_ms\" to \"%i\".",
                 bufferLength);
    return init_(instanceName, config->getSourceNames(), config->getSinkNames(), config->getInputDelay(), bufferLength);
}

ResultCode PromptSyncedInputModuleImpl::init_(char const* instanceName, Array<String> const& sourceNames,
                                              Array<String> const& sinkNames, int inputDelay, int bufferLength)
{
    if (sourceNames.count() != kPaths || sinkNames.count() != kPaths)
        return LOG_FAILURE(logModule_,
                           "init_(): module needs exactly 2 sources and 2 sinks configured in its module config.");
    {
        ScopedLock const lock(processorMutex_);
        inputDelay_ = inputDelay;
        bufferLength_ = bufferLength;
        lastPlayoutTime_ = deliveryTime_ = Vantrel_PAL_getCurrentTime();
    }
    auto const formats = Array<AudioFormat>::of({AudioFormat::placeholder(), AudioFormat::placeholder()});
    return initAudioProcessor(instanceName, sourceNames, sinkNames, formats, formats);
}

// Connections

bool PromptSyncedInputModuleImpl::requestAudioFormatSupported(int path, AudioFormat const& /*format*/)
{
    return static_cast<bool>(enterSink_(__func__, path, {RC_OK, eBadIndexText::None}));
}

ResultCode PromptSyncedInputModuleImpl::announceSourceConnected(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, traced(path));
    if (!entry)
        return entry.result();

    AudioFormat format;
    RETURN_IF_FAILED(logModule_, sink_(path).requestGeneratedAudioFormat(format),
                     "announceSourceConnected(): requestGeneratedAudioFormat() failed with result=%s.");
    ResultCode const rc = initOnConnect_(path, format);
    setPathConnected_(path, rc == RC_OK && pathConnected_(path));
    return rc;
}

ResultCode PromptSyncedInputModuleImpl::initOnConnect_(int path, AudioFormat const& format)
{
    if (!format.isValid())
        return LOG_FAILURE(logModule_, "initOnConnect_(): the handed audioFormat is invalid.");
    setPathFormat_(path, format);
    ScopedLock const lock(processorMutex_);
    return path == kMicrophone ? sizeBuffer_(format) : RC_OK;
}

ResultCode PromptSyncedInputModuleImpl::sizeBuffer_(AudioFormat const& format)
{
    long long const chunkLength = 1000LL * format.getSamplesPerChannel() / std::max(format.getFrequency(), 1);
    if (chunkLength < 1)
        return LOG_FAILURE(logModule_, "initOnConnect_(): (%i): chunks must be at least 1 ms long.", kMicrophone);
    if (bufferLength_ == kBufferLengthNotSet) {
        bufferLength_ = kDefaultBufferChunks * chunkLength;
        LOG_INFO(logModule_, "initOnConnect_(): (%i): \"buffer_length_ms\" not set, using %lld.", kMicrophone,
                 bufferLength_);
    }
    if (bufferLength_ < kMinBufferChunks * chunkLength)
        return LOG_FAILURE(logModule_, "initOnConnect_(): (%i): minimal buffer length for this format is %lld.",
                           kMicrophone, kMinBufferChunks * chunkLength);
    bufferChunks_ = static_cast<int>((bufferLength_ + chunkLength - 1) / chunkLength);
    return RC_OK;
}

ResultCode PromptSyncedInputModuleImpl::announceSinkConnected(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, traced(path));
    if (entry)
        setPathConnected_(path, pathConnected_(path));
    return entry.result();
}

ResultCode PromptSyncedInputModuleImpl::announceSourceDisconnected(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, traced(path));
    if (entry) {
        recallChunks_(path);
        setPathConnected_(path, false);
    }
    return entry.result();
}

ResultCode PromptSyncedInputModuleImpl::announceSinkDisconnected(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, traced(path));
    if (entry)
        setPathConnected_(path, false);
    return entry.result();
}

bool PromptSyncedInputModuleImpl::pathConnected_(int path) const
{
    return sink_(path).requestIsConnected() && source_(path).requestIsConnected();
}

void PromptSyncedInputModuleImpl::setPathConnected_(int path, bool connected)
{
    ScopedLock const lock(processorMutex_);

    // The table counts paths, so one that loses both of its ends must not be subtracted twice.
    if (connected_[path] == connected)
        return;
    getRunToken_();
    connected_[path] = connected;
    if (path == kMicrophone) {
        step_(connected ? MT_MIC_PATH_CONNECTED : MT_MIC_PATH_DISCONNECTED);
    } else {
        playout_.cutShort();
        step_(connected ? MT_SPK_PATH_CONNECTED : MT_SPK_PATH_DISCONNECTED);
    }
    finishTurn_();
}

// The producers' side

ResultCode PromptSyncedInputModuleImpl::announceChunksAvailable(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, kPlain);
    if (!entry)
        return entry.result();
    if (path == kMicrophone)
        return passes_(path, MT_MIC_CHUNKS_ANNOUNCED) ? source_(path).announceChunksAvailable() : RC_OK;

    {
        ScopedLock const lock(processorMutex_);
        if (!stateMachineProcess_(path, MT_SPK_CHUNKS_ANNOUNCED))
            return RC_OK;
        playout_.chunksAnnounced();
    }
    ResultCode const rc = source_(path).announceChunksAvailable();
    checkPlaybackEnd_(__func__);
    return rc;
}

ResultCode PromptSyncedInputModuleImpl::announceSourceClosed(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, traced(path));
    if (!entry)
        return entry.result();
    if (path == kMicrophone)
        return microphoneEnded_() ? source_(path).announceSourceClosed() : RC_OK;

    {
        ScopedLock const lock(processorMutex_);
        playout_.sourceClosed();
    }
    ResultCode const rc = source_(path).announceSourceClosed();
    checkPlaybackEnd_(__func__);
    return rc;
}

ResultCode PromptSyncedInputModuleImpl::requestAbortProcessing(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, traced(path));
    if (!entry)
        return entry.result();

    // Downstream goes first: the player reports its chunks while it aborts.
    source_(path).requestAbortProcessing();
    if (path == kMicrophone)
        microphoneEnded_();
    else
        abortPlayback_();
    return RC_OK;
}

bool PromptSyncedInputModuleImpl::microphoneEnded_()
{
    // The answer to our own stop is no news, and the thread that asked for the stop is waiting for this one.
    ScopedLock const lock(processorMutex_);
    return (actionsInProgress_ & STOP_SILENT_CAP) != 0 || stateMachineProcess_(kMicrophone, MT_MIC_ABORTED);
}

// The consumers' side

bool PromptSyncedInputModuleImpl::passes_(int path, eModuleTrigger microphoneTrigger)
{
    if (path == kSpeaker)
        return true;
    ScopedLock const lock(processorMutex_);
    return stateMachineProcess_(path, microphoneTrigger);
}

bool PromptSyncedInputModuleImpl::requestIsActive(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, kPlain);
    return entry && passes_(path, MT_MIC_IS_ACTIVE_REQUESTED) && sink_(path).requestIsActive();
}

ResultCode PromptSyncedInputModuleImpl::requestStartGeneratingData(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, traced(path));
    return entry && passes_(path, MT_MIC_START_REQUESTED) ? sink_(path).requestStartGeneratingData() : entry.result();
}

ResultCode PromptSyncedInputModuleImpl::requestStopGeneratingData(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, traced(path));
    if (!entry || !passes_(path, MT_MIC_STOP_REQUESTED))
        return entry.result();

    ResultCode const rc = sink_(path).requestStopGeneratingData();
    if (path == kSpeaker)
        checkPlaybackEnd_(__func__);
    return rc;
}

int PromptSyncedInputModuleImpl::requestChunksAvailable(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, kPlain);
    return entry && passes_(path, MT_MIC_CHUNKS_AVAILABLE_REQUESTED) ? sink_(path).requestChunksAvailable() : 0;
}

ResultCode PromptSyncedInputModuleImpl::requestAudioChunk(int path, IAudioChunk const*& chunk)
{
    CallbackEntry const entry = enterSource_(__func__, path, kPlain);
    if (!entry)
        return entry.result();
    if (path == kSpeaker)
        return fetchPrompt_(chunk);
    return passes_(path, MT_MIC_CHUNK_REQUESTED) ? sink_(path).requestAudioChunk(chunk) : RC_ERROR;
}

ResultCode PromptSyncedInputModuleImpl::announceSuccessorsAudioChunkConsumption(int path, long long timeStamp,
                                                                                IAudioSource::eConsumptionType type)
{
    CallbackEntry const entry = enterSource_(__func__, path, kPlain);
    if (!entry)
        return entry.result();

    if (path == kSpeaker) {
        notePlayed_(timeStamp, type);
        checkPlaybackEnd_(__func__);
    }
    return sink_(path).announceSuccessorsAudioChunkConsumption(timeStamp, type);
}

// The prompt

ResultCode PromptSyncedInputModuleImpl::fetchPrompt_(IAudioChunk const*& chunk)
{
    ScopedLock const lock(processorMutex_);
    playout_.fetchBegins();
    ResultCode const rc = common::unlocked(processorMutex_, [&] { return sink_(kSpeaker).requestAudioChunk(chunk); });
    playout_.fetchEnds(rc == RC_OK && chunk != nullptr);
    if (!playout_.mayHaveFinished())
        return rc;

    // The failed request may have hidden the end from another thread. But the player's locks are held here, so the
    // microphone path is not touched: its next announcement begins the search.
    getRunToken_();
    if (playout_.finishes(sink_(kSpeaker), processorMutex_)) {
        setDeliveryTime_("requestAudioChunk", lastChunkAborted_);
        setModuleState_(state_, transition(MT_PLAYBACK_FINISHED, state_).next);
    }
    returnRunToken_();
    return rc;
}

void PromptSyncedInputModuleImpl::notePlayed_(long long timeStamp, IAudioSource::eConsumptionType type)
{
    ScopedLock const lock(processorMutex_);
    if (!playout_.chunkReported()) {
        LOG_WARNING(
            logModule_,
            "announceSuccessorsAudioChunkConsumption(): Spk Path announces unexpectedly. PSI will ignore that announcement.");
        return;
    }
    lastChunkAborted_ = type == IAudioSource::CT_ABORTED;
    if (type != IAudioSource::CT_CONSUMED)
        return;

    lastPlayoutTime_ = timeStamp;
    if (timeStamp == kNoTimeStamp) {
        LOG_WARNING(
            logModule_,
            "announceSuccessorsAudioChunkConsumption(): Spk Path announces invalid timestamps. Compensating with current time. Having reduced accuracy.");
        lastPlayoutTime_ = Vantrel_PAL_getCurrentTime();
    }
}

void PromptSyncedInputModuleImpl::checkPlaybackEnd_(char const* operation)
{
    ScopedLock const lock(processorMutex_);
    if (!playout_.mayHaveFinished())
        return;

    // The token comes first, so that the next prompt cannot begin between the verdict and its trigger.
    getRunToken_();
    if (playout_.finishes(sink_(kSpeaker), processorMutex_)) {
        setDeliveryTime_(operation, lastChunkAborted_);
        step_(MT_PLAYBACK_FINISHED);
    }
    finishTurn_();
}

void PromptSyncedInputModuleImpl::abortPlayback_()
{
    ScopedLock const lock(processorMutex_);
    getRunToken_();
    if (playout_.pending() > 0)
        LOG_ERROR(logModule_, "requestAbortProcessing(): Detected %d pending chunks announcements after calling abort.",
                  playout_.pending());
    if (playout_.cutShort()) {
        setDeliveryTime_("requestAbortProcessing", true);
        step_(MT_PLAYBACK_FINISHED);
    }
    finishTurn_();
}

void PromptSyncedInputModuleImpl::setDeliveryTime_(char const* operation, bool aborted)
{
    deliveryTime_ = moveTimeStamp(lastPlayoutTime_, inputDelay_ + (aborted ? kAbortDelay : 0));
    lastChunkAborted_ = false;
    LOG_INFO(logModule_, "%s(): Playback stream finished at %lld. Delivery allowed after %lld", operation,
             lastPlayoutTime_, deliveryTime_);
}

} // namespace velora::audio
