// The way of the audio: input chunks to frames to output chunks, and their consumption back upstream.
#include "audio/enhancement/QveTcpDebugInterface.h"
#include "audio/enhancement/SpeechSignalEnhancementModuleImpl.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedLock;
using common::unlocked;

namespace {

constexpr char const* kPass = "requestChunksAndProcess";

bool hasChannels(AudioFormat const& format, int channels)
{
    return format.isValid() && format.getChannelCount() == channels;
}

} // namespace

// Output chunks

int SpeechSignalEnhancementModuleImpl::requestChunksAvailable(int sourceIndex)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPlain);
    if (!entry)
        return 0;

    ScopedLock const lock(processorMutex_);
    return lendableChunks_();
}

/// None during an abort: a consumer that has been aborted already would still be reading when the pool is reset.
int SpeechSignalEnhancementModuleImpl::lendableChunks_() const
{
    return processingState_ == PS_RESETTING ? 0 : outputChunkBuffer_->hasFilledChunks();
}

ResultCode SpeechSignalEnhancementModuleImpl::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPlain);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    if (lendableChunks_() == 0)
        return LOG_FAILURE(logModule_, "requestAudioChunk(): ring buffer is empty.");
    AudioChunkImpl* filled = nullptr;
    if (outputChunkBuffer_->getFilledChunk(filled) != RC_OK)
        return LOG_FAILURE(logModule_, "requestAudioChunk(): failed to retrieve filled chunk from ring buffer.");
    filled->setChunkState(AudioChunkImpl::CHUNK_ON_TOUR);
    chunk = filled;
    return RC_OK;
}

ResultCode SpeechSignalEnhancementModuleImpl::announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPlain);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    AudioChunkImpl* const own = outputChunkBuffer_->findChunk(chunk);
    if (own != nullptr && own->getChunkState() != AudioChunkImpl::CHUNK_ON_TOUR)
        LOG_ERROR(logModule_,
                  "announceReturnedAudioChunk(): chunk state violation, for chunk ID %d. Ignore chunk --> chunk lost "
                  "for further processing.",
                  own->getChunkId());
    else if (outputChunkBuffer_->returnChunk(own) != RC_OK)
        LOG_ERROR(logModule_,
                  "announceReturnedAudioChunk(): failed to return chunk with ID %d to buffer. Ignore chunk --> chunk "
                  "lost for further processing",
                  own != nullptr ? own->getChunkId() : -1);
    return requestChunksAndProcess_();
}

// The pass

ResultCode SpeechSignalEnhancementModuleImpl::requestChunksAndProcess_()
{
    ResultCode result = RC_OK;
    for (PassLoop loop(passState_); loop.next();) {
        // A disconnection under way refuses every fetch, and the chunks go back with it: the pass ends.
        auto const mayFetch = [this] {
            return upstream_().requestIsLending() && upstream_().requestChunksAvailable() > 0;
        };
        ResultCode rc = RC_OK;
        while (rc == RC_OK && canTakeFrame_() && (pendingChunk_ != nullptr || mayFetch()))
            rc = processChunk_();
        reportFailure(result, rc);

        if ((isProducing_() || processingState_ == PS_ADAPTING) && hasInputEnded_())
            endStream_();
    }
    return result;
}

bool SpeechSignalEnhancementModuleImpl::canTakeFrame_() const
{
    return processingState_ == PS_ADAPTING || (isProducing_() && outputChunkBuffer_->hasEmptyChunks() > 0);
}

/// Works on one input chunk until it is used up or the pool is empty, and tells the neighbours.
ResultCode SpeechSignalEnhancementModuleImpl::processChunk_()
{
    Array<short> samples;
    ResultCode rc = readInput_(samples);
    if (rc == RC_OK && pendingChunk_ == nullptr)
        return RC_OK; // refused by a disconnection under way
    bool const hasOutput = rc == RC_OK && processFrames_(samples);
    bool const isFinished = rc != RC_OK || pendingPosition_ == samples.count() / core_.inChannels();
    samples.destroy();

    // The chunk stays pending meanwhile, so an abort or a disconnection that comes in between returns it in time.
    if (hasOutput && downstream_().requestIsConnected())
        unlocked(processorMutex_, [this] { return downstream_().announceChunksAvailable(); });
    if (isFinished)
        reportFailure(rc, returnPendingChunk_(kPass));
    if (rc != RC_OK) {
        consumptions_.clear();
        return rc;
    }
    RETURN_IF_FAILED(logModule_, reportConsumptions_(), "requestChunksAndProcess(): failed with result=%s.");
    return RC_OK;
}

/// The samples of the pending chunk, which is fetched first if there is none; no chunk and no failure when a
/// disconnection under way refuses the fetch.
ResultCode SpeechSignalEnhancementModuleImpl::readInput_(Array<short>& samples)
{
    bool const isNew = pendingChunk_ == nullptr;
    if (IAudioChunk const* chunk = nullptr; isNew && upstream_().requestAudioChunk(chunk) == RC_OK) {
        pendingChunk_ = chunk;
        pendingPosition_ = 0;
    }
    if (pendingChunk_ == nullptr && !upstream_().requestIsLending())
        return RC_OK;
    if (pendingChunk_ == nullptr || pendingChunk_->getAudioData(samples) != RC_OK || !samples.isValid() ||
        !hasChannels(pendingChunk_->getAudioFormat(), core_.inChannels()))
        return LOG_FAILURE(logModule_, "requestChunksAndProcess(): getting data from chunk failed.");
    if (!isNew)
        return RC_OK;

    if (int const error = pendingChunk_->isBeginOfStream() ? core_.partialReset() : qve_Ok; error != qve_Ok)
        LOG_ERROR(logModule_, "requestChunksAndProcess(): qveReset failed with error=%d. resuming.", error);
    if (timeStampMapper_->setInputTimestamp(samples.count() / core_.inChannels(), pendingChunk_->getTimestamp()) !=
        RC_OK)
        LOG_ERROR(logModule_, "requestChunksAndProcess(): setInputTimestamp failed. resuming.");
    return RC_OK;
}

/// True when it stored an output chunk.
bool SpeechSignalEnhancementModuleImpl::processFrames_(Array<short> const& samples)
{
    int const length = samples.count() / core_.inChannels();
    bool hasOutput = false;
    bool isLearning = true;
    while (pendingPosition_ < length && canTakeFrame_()) {
        std::optional<sFrame> const frame = assembler_.next(samples, pendingPosition_);
        if (!frame)
            break;

        if (processingState_ == PS_ADAPTING) {
            isLearning = isLearning && runEngine_(*frame, discardBuffer_.writableData());
            writeOffFrame_();
        } else if (produceFrame_(*frame)) {
            hasOutput = true;
        } else {
            writeOffFrame_();
        }
    }
    return hasOutput;
}

/// The engine writes straight into an output chunk. After a failure that chunk is empty in the pool again.
bool SpeechSignalEnhancementModuleImpl::produceFrame_(sFrame const& frame)
{
    AudioChunkImpl* chunk = nullptr;
    if (outputChunkBuffer_->getEmptyChunk(chunk) != RC_OK) {
        LOG_ERROR(logModule_, "requestChunksAndProcess(): getting empty chunk from buffer failed.");
        return false;
    }

    Array<short> samples;
    chunk->pullAudioData(samples);
    short* const out = samples.resizeForOverwrite(core_.frameShift() * core_.outChannels());
    if (out == nullptr)
        LOG_ERROR(logModule_, "requestChunksAndProcess(): failed to put the data into the chunk. Ignore chunk --> "
                              "chunk lost for further processing.");
    bool const processed = out != nullptr && runEngine_(frame, out);
    chunk->setAudioData(samples);
    samples.destroy();
    if (!processed) {
        outputChunkBuffer_->returnChunk(chunk);
        return false;
    }

    long long timeStamp = kNoTimeStamp;
    if (timeStampMapper_->getTimeStampForGeneratedData(takeFrameInput_(), timeStamp) != RC_OK)
        LOG_ERROR(logModule_,
                  "requestChunksAndProcess(): failed estimate chunks time stamp. resuming with -1 instead.");
    chunk->setTimestamp(timeStamp);
    chunk->setChunkState(AudioChunkImpl::CHUNK_FILLED);
    outputChunkBuffer_->returnFilledChunk(chunk);
    return true;
}

bool SpeechSignalEnhancementModuleImpl::runEngine_(sFrame const& frame, short* out)
{
    tqveDebug descriptor{};
    bool const debugging = debugInterface_ && debugInterface_->prepareQveDebugBuffer(descriptor) == RC_OK;
    int const error = core_.process(frame, out, debugging ? &descriptor : nullptr);
    if (debugging)
        debugInterface_->returnQveDebugBuffer(descriptor);
    if (error != qve_Ok)
        LOG_ERROR(logModule_, "requestChunksAndProcess(): qveProcess error=%d .", error);
    return error == qve_Ok;
}

int SpeechSignalEnhancementModuleImpl::takeFrameInput_()
{
    return std::exchange(droppedSamples_, 0) + core_.frameShift();
}

/// A frame that no consumer will see still consumes its input, and upstream hears of that in the order of the input.
void SpeechSignalEnhancementModuleImpl::writeOffFrame_()
{
    if (timeStampMapper_->writeOffGeneratedData(takeFrameInput_(), mappedTimeStamps_) != RC_OK ||
        queueConsumptions_(IAudioSource::CT_CONSUMED) != RC_OK)
        LOG_ERROR(logModule_,
                  "%s(): getConsumptionTimeStamps failed, unable to determine the number of necessary calls.", kPass);
}

bool SpeechSignalEnhancementModuleImpl::hasInputEnded_() const
{
    // In this order, because an upstream that is still active may add a chunk at any moment.
    return pendingChunk_ == nullptr && !upstream_().requestIsActive() && upstream_().requestChunksAvailable() == 0;
}

void SpeechSignalEnhancementModuleImpl::endStream_()
{
    processingState_ = PS_IDLE;

    // The staged samples make no frame, and the next stream drops them. Their input is reported with the last frame,
    // or now if that has been consumed, and not with a frame of another stream.
    assembler_.clear();
    droppedSamples_ = 0;
    if (timeStampMapper_->signalEndOfStream(mappedTimeStamps_) != RC_OK ||
        queueConsumptions_(IAudioSource::CT_CONSUMED) != RC_OK)
        LOG_ERROR(logModule_, "%s(): TimeStampMapper::signalEndOfStream() failed. resuming.", kPass);
    reportConsumptions_();

    common::ScopedUnlock const unlock(processorMutex_);
    if (downstream_().requestIsConnected())
        downstream_().announceSourceClosed();
}

// Towards the upstream

ResultCode
SpeechSignalEnhancementModuleImpl::announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                                           IAudioSource::eConsumptionType type)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, kPlain);
    if (!entry)
        return entry.result();

    ScopedLock const lock(processorMutex_);
    mapConsumption_(__func__, timeStamp, type);
    while (!consumptions_.isEmpty())
        reportOldestConsumption_();
    return RC_OK;
}

ResultCode SpeechSignalEnhancementModuleImpl::returnPendingChunk_(char const* operation)
{
    AudioSinkImpl::ReturnUnderWay const returning(upstream_());
    if (IAudioChunk const* const chunk = std::exchange(pendingChunk_, nullptr))
        RETURN_IF_FAILED(logModule_,
                         unlocked(processorMutex_, [&] { return upstream_().announceReturnAudioChunk(chunk); }),
                         "%s(): announceReturnAudioChunk() failed with result=%s.", operation);
    return RC_OK;
}

void SpeechSignalEnhancementModuleImpl::mapConsumption_(char const* operation, long long timeStamp,
                                                        IAudioSource::eConsumptionType type)
{
    int heard = 0;
    if (timeStampMapper_->getConsumptionTimeStamps(timeStamp, mappedTimeStamps_, heard) != RC_OK ||
        queueConsumptions_(type, heard) != RC_OK)
        LOG_ERROR(logModule_,
                  "%s(): getConsumptionTimeStamps failed, unable to determine the number of necessary calls.",
                  operation);
}

ResultCode SpeechSignalEnhancementModuleImpl::queueConsumptions_(IAudioSource::eConsumptionType type, int heard)
{
    for (int index = 0; index < mappedTimeStamps_.count(); ++index) {
        if (consumptions_.push({mappedTimeStamps_[index], index < heard ? type : IAudioSource::CT_ABORTED}) != RC_OK)
            return RC_ERROR;
    }
    return RC_OK;
}

ResultCode SpeechSignalEnhancementModuleImpl::reportOldestConsumption_()
{
    AudioSinkImpl::ReturnUnderWay const returning(upstream_());
    sConsumption const consumption = consumptions_.pop();
    common::ScopedUnlock const unlock(processorMutex_);
    return upstream_().announceSuccessorsAudioChunkConsumption(consumption.timeStamp, consumption.type);
}

ResultCode SpeechSignalEnhancementModuleImpl::reportConsumptions_()
{
    ResultCode rc = RC_OK;
    while (rc == RC_OK && !consumptions_.isEmpty())
        rc = reportOldestConsumption_();
    consumptions_.clear();
    return rc;
}

} // namespace velora::audio
