// Construction, the callbacks and the prompt path. The microphone path has a file of its own.
#include "audio/processing/AudioRefChannelModuleImpl.h"

#include "audio/config/IAudioRefChannelModuleConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "common/logging/Log.h"

namespace velora::audio {
namespace {

constexpr char const* kLogName = "velora.audio.AudioRefChannelModuleImpl";
constexpr int kOutputChannels = 2;
constexpr int kPlaceholderChannels = 99;

constexpr sEntryRules kSilent{RC_ERROR, eBadIndexText::None};
constexpr sEntryRules kOutOfRange{RC_ERROR, eBadIndexText::OutOfRange};

} // namespace

using common::ScopedLock;

AudioRefChannelModuleImpl::AudioRefChannelModuleImpl(char const* instanceName, ResultCode& result)
{
    logModule_.setName(kLogName, instanceName);
    reportFailure(result, initFromConfiguration_(instanceName));
}

AudioRefChannelModuleImpl::AudioRefChannelModuleImpl(char const* instanceName, Array<String> const& sourceNames,
                                                     Array<String> const& sinkNames, int referenceShift,
                                                     int packagesToWait, int packagesToAbort, ResultCode& result)
{
    logModule_.setName(kLogName, instanceName);
    reportFailure(result,
                  init_(instanceName, sourceNames, sinkNames, {referenceShift, packagesToWait, packagesToAbort}));
}

AudioRefChannelModuleImpl::~AudioRefChannelModuleImpl()
{
    // Has to happen in this body: once it is over, the overrides of this class can no longer be
    // reached and its members are destroyed.
    leaveScenarios();
}

ResultCode AudioRefChannelModuleImpl::initFromConfiguration_(char const* instanceName)
{
    IAudioManagerInternal const* const manager = getAudioManager();
    SharedPtr<IAudioModuleConfig> module;
    if (manager == nullptr || manager->getAudioModuleConfig(instanceName, module, true) != RC_OK)
        return RC_ERROR;
    // `config` is a plain pointer obtained from `module`, which therefore stays in scope until
    // init_() has read the names and settings.
    IAudioRefChannelModuleConfig const* const config = module->toAudioRefChannelModule();
    if (config == nullptr)
        return RC_ERROR;

    LOG_INFO(logModule_, "constructor(): using reference shift of \"%i\".", config->getReferenceShift());
    return init_(instanceName, config->getSourceNames(), config->getSinkNames(),
                 {config->getReferenceShift(), config->getNumPktToWait(), config->getNumPktToAbort()});
}

ResultCode AudioRefChannelModuleImpl::init_(char const* instanceName, Array<String> const& sourceNames,
                                            Array<String> const& sinkNames, ReferenceAligner::sSettings settings)
{
    if (sourceNames.count() != kPaths || sinkNames.count() != kPaths)
        return LOG_FAILURE(logModule_,
                           "init():  module currently needs exactly 2 sources and 2 sinks in its module config.");

    constexpr ReferenceAligner::sSettings kDefaults;
    // Values below 1 fall back to the default: 0 and -3 are both replaced, 1 is kept. The
    // reference shift is taken as it comes.
    if (settings.packagesToWait < 1)
        settings.packagesToWait = kDefaults.packagesToWait;
    if (settings.packagesToAbort < 1)
        settings.packagesToAbort = kDefaults.packagesToAbort;
    {
        ScopedLock const lock(processorMutex_);
        aligner_.configure(settings);
    }

    // Of the four formats, only the channel count of one output is settled here. initOnConnect_()
    // puts the real formats in when a producer connects.
    AudioFormat const unknown = AudioFormat::placeholder(kPlaceholderChannels);
    return initAudioProcessor(instanceName, sourceNames, sinkNames,
                              Array<AudioFormat>::of({AudioFormat::placeholder(kOutputChannels), unknown}),
                              Array<AudioFormat>::of({unknown, unknown}));
}

// Adds the distance from the last reading, modulo 2^32, so a stopwatch that wraps does not turn
// time back. With the low 32 bits of `elapsed_` at 4294967290 and a reading of 4, it adds 10. It
// changes `elapsed_`, so callers hold `processorMutex_`.
ReferenceAligner::Time AudioRefChannelModuleImpl::now_()
{
    // Whole turns of the stopwatch between two readings go uncounted, but each prompt is measured afresh.
    elapsed_ += static_cast<std::uint32_t>(stopwatch_.getElapsedTime() - static_cast<std::uint32_t>(elapsed_));
    return elapsed_;
}

// The producers' side

bool AudioRefChannelModuleImpl::requestAudioFormatSupported(int path, AudioFormat const& /*format*/)
{
    // Any format passes on a valid path. The real test is in initOnConnect_(), which can still
    // refuse the connection.
    return checkInstanceAndSinkIndex(path) == RC_OK;
}

ResultCode AudioRefChannelModuleImpl::announceSourceConnected(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, kSilent);
    if (!entry)
        return entry.result();

    AudioFormat format;
    ResultCode const rc = sink_(path).requestGeneratedAudioFormat(format);
    return rc == RC_OK ? initOnConnect_(path, format) : rc;
}

// Accepts 16-bit PCM with one channel at the aligner's sample rate, on both paths. The prompt
// leaves in the format in which it came, while the microphone gains a second channel for the
// reference.
ResultCode AudioRefChannelModuleImpl::initOnConnect_(int path, AudioFormat const& format)
{
    if (format.getSampleType() != AudioFormat::SAMPLES_PCM16)
        return LOG_FAILURE(logModule_, "initOnConnect(%i): invalid or incompatible audio format.", path);
    if (format.getFrequency() != ReferenceAligner::kSampleRate)
        return LOG_FAILURE(logModule_,
                           "initOnConnect(%i): connected sink has wrong format: unsupported frequency \"%i\".", path,
                           format.getFrequency());
    if (format.getChannelCount() != 1)
        return LOG_FAILURE(logModule_,
                           "initOnConnect(%i): connected sink has wrong format: unsupported channel count \"%i\".",
                           path, format.getChannelCount());
    if (path == kPrompt) {
        setPathFormat_(path, format);
        return RC_OK;
    }

    // Only the channel count differs. A microphone chunk of 160 samples leaves as 320: first the
    // 160 of the microphone, then 160 of reference, which fetchMicrophone_() writes behind them.
    AudioFormat const output(AudioFormat::SAMPLES_PCM16, format.getFrequency(), format.getSamplesPerChannel(),
                             kOutputChannels);
    if (!output.isValid())
        return LOG_FAILURE(logModule_, "initOnConnect(%i): internal error.", path);
    // Nothing is stored until all checks have passed, so a refused producer leaves the formats and
    // the microphone's state as they were.
    setSinkFormat_(path, format);
    setSourceFormat_(path, output);

    ScopedLock const lock(processorMutex_);
    aligner_.setMicrophoneChunkLength(format.getSamplesPerChannel());
    // Ends the Unconnected state, which deinit_() and microphoneAnnounced_() leave untouched.
    // Without this step, announcements would never set the microphone to Running, and no prompt
    // would be copied for the reference.
    microphone_ = eMicrophone::Idle;
    return RC_OK;
}

ResultCode AudioRefChannelModuleImpl::announceSourceDisconnected(int path)
{
    // Upstream gets its chunks back before the base class handles the disconnection: first those
    // still held, then those on tour. The consumer may still have chunks made from the latter;
    // when they return, takeBack_() finds no original left to pass up.
    if (path == kMicrophone) {
        deinit_(eMicrophone::Unconnected);
        returnChunksOnTour_();
    } else if (path == kPrompt) {
        abortPrompt_(true);
    }
    return GenericAudioProcessorImpl::announceSourceDisconnected(path);
}

ResultCode AudioRefChannelModuleImpl::announceChunksAvailable(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path);
    if (!entry)
        return entry.result();
    return path == kPrompt ? promptAnnounced_() : microphoneAnnounced_();
}

// Callers let go of both mutexes first, since the consumer may count and fetch chunks from inside
// this call.
ResultCode AudioRefChannelModuleImpl::passAnnouncementOn_(int path)
{
    RETURN_IF_FAILED(logModule_, source_(path).announceChunksAvailable(),
                     "announceChunksAvailable(): announceChunksAvailable() failed with result=%s.");
    return RC_OK;
}

ResultCode AudioRefChannelModuleImpl::announceSourceClosed(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, kOutOfRange);
    if (!entry)
        return entry.result();

    // Comes before the close is passed on: if a hold was hiding chunks, endMicrophone_() announces
    // them now, so the consumer hears of them before the end. Closed also makes the next
    // announcement reset the aligner.
    if (path == kMicrophone) {
        LOG_INFO(logModule_, "announceSourceClosed(%i) calling deinit_()", path);
        endMicrophone_(eMicrophone::Closed);
    } else {
        {
            // The producer is done, but the player may not be. Clearing `promptRunning_` lets the
            // microphone start again at once, while the aligner learns of the end only when
            // checkPromptEnd_() finds the playout finished.
            ScopedLock const lock(processorMutex_);
            promptRunning_ = false;
            playout_.sourceClosed();
        }
        checkPromptEnd_();
    }
    return source_(path).announceSourceClosed();
}

ResultCode AudioRefChannelModuleImpl::requestAbortProcessing(int path)
{
    CallbackEntry const entry = enterSink_(__func__, path, kOutOfRange);
    if (!entry)
        return entry.result();

    // First, so that what the player reports while it aborts does not count as played.
    abortPrompt_(false);
    // Held chunks were never handed to the consumer, so they can go back before it is told of the
    // abort.
    if (path == kMicrophone)
        deinit_(eMicrophone::Idle);

    ResultCode const rc = source_(path).requestAbortProcessing();
    // Chunks on tour wait until the consumer's abort has returned, because up to then it may give
    // them back itself through takeBack_(). This clean-up runs even when the abort failed, and
    // `rc` still reports the failure.
    if (path == kMicrophone)
        returnChunksOnTour_();
    else
        abortPrompt_(true);
    return rc;
}

// The consumers' side

ResultCode AudioRefChannelModuleImpl::announceSinkDisconnected(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, kSilent);
    if (!entry)
        return entry.result();

    if (path == kPrompt) {
        abortPrompt_(true);
        return RC_OK;
    }
    // Idle, not Unconnected: the producer is still there, and a new consumer can start the
    // microphone without another initOnConnect_().
    deinit_(eMicrophone::Idle);
    returnChunksOnTour_();
    ScopedLock const lock(microphoneMutex_);
    // The consumer is gone and will return nothing more, so its open loans are ended here. When
    // the producer disconnects they stay open, as the consumer may still be reading them.
    chunks_.takeAllBack();
    return RC_OK;
}

bool AudioRefChannelModuleImpl::requestIsActive(int path)
{
    // A hold hides chunks, and an inactive source without chunks would look like the end of the stream.
    return GenericAudioProcessorImpl::requestIsActive(path) || (path == kMicrophone && isHolding_());
}

ResultCode AudioRefChannelModuleImpl::requestStartGeneratingData(int path)
{
    CallbackEntry const entry = enterSource_(__func__, path, kOutOfRange);
    if (!entry)
        return entry.result();
    // The prompt's start goes straight upstream. The microphone's start is refused while
    // `promptRunning_` is set, so the microphone has to be started before the prompt.
    return path == kPrompt ? sink_(path).requestStartGeneratingData() : startMicrophone_();
}

ResultCode AudioRefChannelModuleImpl::requestStopGeneratingData(int path)
{
    // Not every producer follows a stop with a close.
    ResultCode const rc = GenericAudioProcessorImpl::requestStopGeneratingData(path);
    // endMicrophone_() acts only on a running microphone. If the producer did close during the
    // stop, the state is already Closed and stays so.
    if (path == kMicrophone)
        endMicrophone_(eMicrophone::Idle);
    else if (path == kPrompt)
        checkPromptEnd_();
    return rc;
}

int AudioRefChannelModuleImpl::requestChunksAvailable(int path)
{
    // During a hold the microphone reports 0. Otherwise held and upstream chunks are added: 3 held
    // and 2 upstream give 5, and a negative upstream count leaves the 3.
    return path == kMicrophone ? countMicrophoneChunks_() : GenericAudioProcessorImpl::requestChunksAvailable(path);
}

ResultCode AudioRefChannelModuleImpl::requestAudioChunk(int path, IAudioChunk const*& chunk)
{
    CallbackEntry const entry = enterSource_(__func__, path, kOutOfRange);
    if (!entry)
        return entry.result();
    return path == kPrompt ? fetchPrompt_(chunk) : fetchMicrophone_(chunk);
}

ResultCode AudioRefChannelModuleImpl::announceReturnedAudioChunk(int path, IAudioChunk const* chunk)
{
    CallbackEntry const entry = enterSource_("announceReturnAudioChunk", path, kOutOfRange);
    if (!entry)
        return entry.result();
    // A prompt chunk is the producer's own and goes straight back. A microphone chunk was made
    // here, so takeBack_() ends the loan and returns an original in its place.
    return path == kPrompt ? sink_(path).announceReturnAudioChunk(chunk) : takeBack_(chunk);
}

ResultCode AudioRefChannelModuleImpl::announceSuccessorsAudioChunkConsumption(int path, long long timeStamp,
                                                                              IAudioSource::eConsumptionType type)
{
    CallbackEntry const entry = enterSource_(__func__, path, kOutOfRange);
    if (!entry)
        return entry.result();

    if (path == kPrompt) {
        {
            ScopedLock const lock(processorMutex_);
            // Only a report that `playout_` accepts counts as a played package for the aligner.
            // After cutShort() or a late report the decision is its own, so the two calls belong
            // under one lock.
            if (playout_.chunkReported())
                aligner_.packagePlayed(now_());
        }
        checkPromptEnd_();
    }
    return sink_(path).announceSuccessorsAudioChunkConsumption(timeStamp, type);
}

// The prompt path

ResultCode AudioRefChannelModuleImpl::promptAnnounced_()
{
    {
        ScopedLock const lock(processorMutex_);
        // Set before the announcement goes out, since the consumer may fetch from inside it. For
        // the same reason the end is checked afterwards: everything may have been fetched and
        // reported by then.
        promptRunning_ = true;
        playout_.chunksAnnounced();
    }
    ResultCode const rc = passAnnouncementOn_(kPrompt);
    checkPromptEnd_();
    return rc;
}

ResultCode AudioRefChannelModuleImpl::fetchPrompt_(IAudioChunk const*& chunk)
{
    {
        ScopedLock const lock(processorMutex_);
        playout_.fetchBegins();
    }
    // Success without a chunk counts as a failure here. The mutex is free during the call
    // upstream, so fetchBegins() and fetchEnds() bracket it, and the second follows on failure
    // too.
    bool const fetched = sink_(kPrompt).requestAudioChunk(chunk) == RC_OK && chunk != nullptr;
    {
        ScopedLock const lock(processorMutex_);
        Array<short> samples;
        // The prompt is copied only while the microphone runs. If the copy fails, the player still
        // gets its chunk and only the reference suffers. pending() is read before fetchEnds()
        // reports how this fetch went.
        if (fetched && microphone_ == eMicrophone::Running && chunk->getAudioData(samples) == RC_OK &&
            aligner_.packageFetched(now_(), samples, playout_.pending()) != RC_OK)
            LOG_ERROR(logModule_, "requestAudioChunk(%i) no room for a copy of the prompt, the reference has a gap",
                      kPrompt);
        playout_.fetchEnds(fetched);
    }
    if (!fetched)
        checkPromptEnd_();
    return toResult(fetched);
}

// Called after each event that may complete the prompt: an announcement, a close, a stop, a
// consumption report or a failed fetch. While the playout is unfinished it changes neither
// `promptRunning_` nor the aligner.
void AudioRefChannelModuleImpl::checkPromptEnd_()
{
    ScopedLock const lock(processorMutex_);
    if (playout_.finishes(sink_(kPrompt), processorMutex_)) {
        promptRunning_ = false;
        aligner_.promptEnded();
    }
}

// With false, only the aligner is told, and `playout_` keeps its account because the player is
// still busy. With true, that account is cut short as well. An abort on the prompt path uses both,
// one before and one after the player's own abort.
void AudioRefChannelModuleImpl::abortPrompt_(bool playerHasLetGo)
{
    ScopedLock const lock(processorMutex_);
    promptRunning_ = false;
    aligner_.promptAborted(now_());
    if (playerHasLetGo)
        playout_.cutShort();
}

} // namespace velora::audio
