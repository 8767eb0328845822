// The segmentation's construction, and what the producer and the consumer ask of it.
#include "audio/processing/AudioSegmentationModuleImpl.h"

#include "audio/config/IAudioSegmentationModuleConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "common/logging/Log.h"

namespace velora::audio {
namespace {

SpeechDetector::sParameters parametersOf(IAudioSegmentationModuleConfig const& config)
{
    return {config.getMinTrailingSilence(), config.getMaxSilence(),          config.getMinSpeechLength(),
            config.getJumpBackTime(),       config.getFastAdaptionLength(),  config.getMinNoiseEstLevel(),
            config.getNoiseEstRiseFactor(), config.getNoiseEstDecayFactor(), config.getMinSNR()};
}

} // namespace

using common::ScopedLock;
using common::unlocked;

AudioSegmentationModuleImpl::AudioSegmentationModuleImpl(char const* name, ResultCode& rc)
{
    if (ResultCode const outcome = init_(name); outcome != RC_OK) {
        LOG_ERROR(logModule_, "Con: failed.");
        rc = outcome;
    }
    LOG_INFO(logModule_, " Constructor finished");
}

AudioSegmentationModuleImpl::~AudioSegmentationModuleImpl()
{
    LOG_INFO(logModule_, "Destructor started");
    leaveScenarios();
}

ResultCode AudioSegmentationModuleImpl::init_(char const* name)
{
    if (setName_("velora.audio.AudioSegmentationModuleImpl", name) != RC_OK)
        return RC_ERROR;
    IAudioManagerInternal const* const manager = getAudioManager();
    if (manager == nullptr)
        return LOG_FAILURE(logModule_, "Con: param check failed.");
    SharedPtr<IAudioModuleConfig> config;
    if (manager->getAudioModuleConfig(logModule_.getInstance(), config, false) != RC_OK)
        return RC_ERROR;
    IAudioSegmentationModuleConfig const* const own = config->toAudioSegmentationModule();
    if (own == nullptr)
        return RC_ERROR;
    {
        ScopedLock const lock(processorMutex_);
        detector_ = SpeechDetector(parametersOf(*own));
    }

    auto const names = Array<String>::of({logModule_.getInstance()});
    auto const formats = Array<AudioFormat>::of({AudioFormat::placeholder()});
    return initAudioProcessor(name, names, names, formats, formats);
}

void AudioSegmentationModuleImpl::restartIfIdle_()
{
    if (active_ || upstreamStopped_)
        return;
    active_ = true;
    silentReturnCount_ = 0;
    detector_.restart();
}

void AudioSegmentationModuleImpl::debugPrintRms_(Array<int> const& rms)
{
    constexpr int kLevelPerStar = 100;
    for (int index = 0; index < rms.count(); ++index) {
        Vantrel_PAL_printf("rms[%d]: %d\t", index, rms[index]);
        for (int star = 0; star < rms[index] / kLevelPerStar; ++star)
            Vantrel_PAL_printf("*");
        Vantrel_PAL_printf("\n");
    }
}

// The producer's side

bool AudioSegmentationModuleImpl::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK) {
        LOG_ERROR(logModule_, "requestAudioFormatSupported(): only 1 source/sink stream supported");
        return false;
    }
    bool const isMono = format.getChannelCount() == 1;
    if (!isMono)
        LOG_ERROR(logModule_, "requestAudioFormatSupported(): only 1 channel signals supported - use a distributor "
                              "instance or qve to pick/prepare one channel for segmentation.");
    return isMono;
}

ResultCode AudioSegmentationModuleImpl::announceSourceConnected(int sinkIndex)
{
    LOG_INFO(logModule_, "announceSourceConnected() called");
    AudioFormat format;
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK || readInputFormat_(format) != RC_OK || !format.isValid())
        return RC_ERROR;

    // Time is counted in whole milliseconds per chunk: in shorter ones none would pass, and no silence would ever end.
    if (1000LL * format.getSamplesPerChannel() / format.getFrequency() < 1)
        return LOG_FAILURE(logModule_, "announceSourceConnected(): chunks must be at least 1 ms long.");

    // The chunks pass as they are, so the format does too, side band included.
    setSourceFormat_(kOutput, format);

    ScopedLock const lock(processorMutex_);
    auto const frames =
        static_cast<long long>(static_cast<double>(detector_.leadInMs() + 1) / 1000 * format.getFrequency());
    LOG_INFO(logModule_,
             "announceSourceConnected(): according its configuration, this module gathers %llims of audio data (%lli "
             "chunks) before it returns any chunk.",
             detector_.leadInMs(), (frames + format.getSamplesPerChannel() - 1) / format.getSamplesPerChannel());
    return resetFor_(format);
}

ResultCode AudioSegmentationModuleImpl::resetFor_(AudioFormat const& format)
{
    filtered_ = Array<short>(format.getSamplesPerBuffer());
    levels_ = Array<int>(format.getChannelCount());
    if (!filtered_.isValid() || !levels_.isValid() || makeRoom_() != RC_OK)
        return RC_OUT_OF_MEMORY;
    filterState_ = {};
    detector_.reset();
    active_ = upstreamStopped_ = false;
    openInput_();
    return RC_OK;
}

ResultCode AudioSegmentationModuleImpl::announceSourceDisconnected(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    closeInput_();
    active_ = false;
    trim_(preSpeechQueue_, 0);
    trim_(outputQueue_, 0);
    unlocked(processorMutex_, [&] { recallChunks_(kInput); });

    // The producer would take these back in any case, and they must never reach the next one.
    while (!withConsumer_.isEmpty()) {
        ++orphanCount_;
        returnChunk_(withConsumer_.pop(), IAudioSource::CT_ABORTED);
    }

    // Once more, for a chunk that the consumer has begun to return meanwhile.
    closeInput_();
    return RC_OK;
}

ResultCode AudioSegmentationModuleImpl::announceChunksAvailable(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    restartIfIdle_();
    return processAnnouncement_();
}

ResultCode AudioSegmentationModuleImpl::announceSourceClosed(int sinkIndex)
{
    LOG_INFO(logModule_, "announceSourceClosed() started");
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    processAnnouncement_();
    return RC_OK;
}

ResultCode AudioSegmentationModuleImpl::requestAbortProcessing(int sinkIndex)
{
    LOG_INFO(logModule_, "requestAbortProcessing() called");
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    if (!beginAbort_()) {
        LOG_INFO(logModule_, "requestAbortProcessing(): already aborting...");
        return RC_OK;
    }

    ResultCode rc = RC_OK;
    if (unlocked(processorMutex_, [&] { return source_(kOutput).requestAbortProcessing(); }) != RC_OK)
        rc = LOG_FAILURE(logModule_, "requestAbortProcessing(%i): failed.", sinkIndex);

    // A producer reuses all its chunks after an abort, whether or not it has got them back.
    trim_(outputQueue_, 0, IAudioSource::CT_ABORTED);
    trim_(preSpeechQueue_, 0, IAudioSource::CT_ABORTED);
    endAbort_();
    return rc;
}

// The consumer's side

ResultCode AudioSegmentationModuleImpl::announceSinkDisconnected(int sourceIndex)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return RC_ERROR;

    // The consumer may still be reading a chunk, inside an announcement on another thread.
    source_(kOutput).waitForCalls();

    ScopedLock const lock(processorMutex_);
    trim_(withConsumer_, 0, IAudioSource::CT_ABORTED);
    orphanCount_ = 0;
    return RC_OK;
}

bool AudioSegmentationModuleImpl::requestIsActive(int sourceIndex)
{
    ScopedLock const lock(processorMutex_);
    return checkInstanceAndSourceIndex(sourceIndex) == RC_OK && active_;
}

ResultCode AudioSegmentationModuleImpl::requestStartGeneratingData(int sourceIndex)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);

    // A recording begins with what is captured after its start: a lead-in held from before belongs to the last one.
    trim_(preSpeechQueue_, 0);
    restartIfIdle_();
    return startInput_();
}

ResultCode AudioSegmentationModuleImpl::requestStopGeneratingData(int sourceIndex)
{
    ScopedLock const lock(processorMutex_);
    bool const stoppedAlready = std::exchange(upstreamStopped_, false);

    // The next segment may begin before the producer has ended, and must not inherit the silence that ended this one.
    if (stoppedAlready)
        detector_.restart();
    if (ResultCode const checked = checkInstanceAndSourceIndex(sourceIndex); checked != RC_OK || stoppedAlready)
        return checked;
    ResultCode const rc = unlocked(processorMutex_, [&] { return sink_(kInput).requestStopGeneratingData(); });

    // A producer that has aborted sends no close any more, and the consumer would wait for ours in vain.
    if (rc == RC_OK)
        processAnnouncement_();
    return rc;
}

int AudioSegmentationModuleImpl::requestChunksAvailable(int sourceIndex)
{
    ScopedLock const lock(processorMutex_);
    return checkInstanceAndSourceIndex(sourceIndex) == RC_OK && !isAborting_() ? outputQueue_.size() : 0;
}

ResultCode AudioSegmentationModuleImpl::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    if (outputQueue_.isEmpty() || isAborting_())
        return LOG_FAILURE(logModule_, "requestAudioChunk(): request of chunk failed, queue is empty.");
    chunk = outputQueue_.pop();
    enqueue_(withConsumer_, chunk);
    return RC_OK;
}

ResultCode AudioSegmentationModuleImpl::announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk)
{
    if (checkInstanceAndSourceIndex(sourceIndex) != RC_OK)
        return RC_ERROR;
    ScopedLock const lock(processorMutex_);
    ResultCode rc = RC_OK;
    if (withConsumer_.remove(chunk)) {
        AudioSinkImpl::ReturnUnderWay const returning(sink_(kInput));
        if (unlocked(processorMutex_, [&] { return sink_(kInput).announceReturnAudioChunk(chunk); }) != RC_OK)
            rc = LOG_FAILURE(logModule_, "announceReturnedAudioChunk(): returning chunk failed.");
    } else if (orphanCount_ > 0) {
        --orphanCount_;
    } else {
        // The chunk is not ours to read: it may be freed by now, or of a class that has no id.
        rc = LOG_FAILURE(logModule_, "announceReturnedAudioChunk(): chunk state violation, for chunk ID %d.", -1);
    }
    requestChunksAndProcess_();
    return rc;
}

} // namespace velora::audio
