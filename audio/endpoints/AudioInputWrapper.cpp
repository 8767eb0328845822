// The input wrapper's construction, and what the sink and the input ask of it.
#include "audio/endpoints/AudioInputWrapper.h"

#include "audio/config/IAudioInputWrapperConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "common/logging/Log.h"

#include <climits>

namespace velora::audio {

using common::ScopedLock;
using common::logging::LogScopeBlock;

namespace {

constexpr int kDefaultBufferTimeMs = 30000;

/// How long a start or stop waits for a worker that does not come back from the sink.
constexpr int kSinkPatienceMs = 1000;

/// A sink that has more chunks than this to fetch is in no hurry for further ones.
constexpr int kAmpleSupply = 256;

constexpr common::logging::sTraceStyle kTraceRequest{common::logging::LL_INFO, "() called.", "() finished."};

// Cuts off the fraction, so 2.7 becomes 2, and limits the value first, because converting a double
// beyond the range of int is undefined behaviour. Only the upper end is limited.
int truncated(double value)
{
    return static_cast<int>(std::min<double>(value, INT_MAX));
}

} // namespace

AudioInputWrapper::AudioInputWrapper(char const* name, IAudioInput* input, ResultCode& result)
    : Thread("AIW_", name), input_(input), eventQueue_(name)
{
    logModule_.setName("velora.audio.AudioInputWrapper", name);
    LOG_INFO(logModule_, " Constructor called");
    ResultCode const rc = init_(name);
    reportFailure(result, rc);
    if (rc == RC_OK)
        LOG_INFO(logModule_, " Constructor finished");
}

AudioInputWrapper::~AudioInputWrapper()
{
    LOG_INFO(logModule_, " Destructor called");
    leaveScenarios();

    // The worker is still there to answer the requests that this waits for.
    shutdownSync_.prepareShutdown();
    eventQueue_.addEvent(AudioEventQueue::ET_FORCE_RETURN);
    // The worker uses this object's members, and those are destroyed before the Thread base. The
    // join therefore has to happen here and cannot be left to the base class.
    if (join() != RC_OK)
        LOG_ERROR(logModule_, "Des: join() failed.");
    LOG_INFO(logModule_, " Destructor finished, cleaning up base class");
}

// The steps build on each other: the format determines the number of chunks, the ring must exist
// before the worker starts, and the worker must run before the producer is initialised, since a
// sink's requests wait for its answers.
ResultCode AudioInputWrapper::init_(char const* name)
{
    if (name == nullptr || *name == '\0' || input_ == nullptr)
        return LOG_FAILURE(logModule_, "Con: param check failed.");
    String const& storedName = logModule_.getInstance();
    if (!storedName.isValid())
        return LOG_FAILURE(logModule_, " Con: unable to create log module name.");
    if (!producerMutex_.isValid() || !eventQueue_.isValid()) {
        LOG_ERROR(logModule_, "Con: internal param error.");
        return RC_OUT_OF_MEMORY;
    }

    std::optional<AudioFormat> const format = askFormat(*input_);
    if (!format)
        return LOG_FAILURE(logModule_, "Con: IAudioInput implementation returned 0 pointer as audio format.");
    if (format->getSampleType() != AudioFormat::SAMPLES_PCM16)
        return LOG_FAILURE(logModule_, "Con: IAudioInput implementation returned invalid audio format.");
    format_ = *format;
    auto const formats = Array<AudioFormat>::of({format_});
    if (!formats.isValid()) {
        LOG_ERROR(logModule_, "Con: unable to store audio format.");
        return RC_OUT_OF_MEMORY;
    }

    if (ResultCode const rc = createRing_(storedName); rc != RC_OK)
        return rc;
    if (start() != RC_OK)
        return LOG_FAILURE(logModule_, "Con: failed to start worker thread.");
    return initAudioProducer(name, Array<String>::of({storedName}), formats);
}

// A missing manager or a module without configuration is no failure; the default buffer time
// applies. Running out of memory, or a configuration of another kind, makes the construction fail.
ResultCode AudioInputWrapper::createRing_(String const& name)
{
    int bufferTime = kDefaultBufferTimeMs;
    IAudioManagerInternal const* const manager = getAudioManager();
    SharedPtr<IAudioModuleConfig> config;
    if (manager == nullptr) {
        LOG_ERROR(logModule_, "Con: unable to retrieve audio manager instance.");
    } else if (manager->getAudioModuleConfig(name, config, false) == RC_OUT_OF_MEMORY) {
        return RC_OUT_OF_MEMORY;
    } else if (config) {
        IAudioInputWrapperConfig const* const settings = config->toAudioInputWrapper();
        if (settings == nullptr)
            return RC_ERROR;
        bufferTime = chooseBufferTime_(settings->getIwBufferTime());
    }

    // The default of 30000 ms at 48000 Hz with 480 samples per channel gives 30 * 48000 / 480 =
    // 3000 chunks. A fraction of a chunk is dropped.
    int const chunkCount = truncated(bufferTime / 1000.0 * format_.getFrequency() / format_.getSamplesPerChannel());
    LOG_INFO(logModule_, "Con: using a buffer of \"%i\" chunks.", chunkCount);
    ScopedLock const lock(producerMutex_);
    return ring_.create(chunkCount, format_);
}

int AudioInputWrapper::chooseBufferTime_(int configured) const
{
    // Rounded down, which is why an equal value is refused as well. With 1024 samples at 44100 Hz
    // this gives 46; a buffer of 46 ms would hold 1.98 chunks, cut to 1, while 47 ms holds 2. Zero
    // and negative settings are refused by the same test. The std::max() keeps a frequency of 0
    // from dividing by zero.
    long long const twoChunks = 2000LL * format_.getSamplesPerChannel() / std::max(format_.getFrequency(), 1);
    if (configured <= twoChunks) {
        LOG_INFO(logModule_,
                 "Con: IGNORING expert config iw_buffer_time = \"%i\" --> value is too low, min 2 chunks %llims, have "
                 "to be covered ).",
                 configured, twoChunks + 1);
        return kDefaultBufferTimeMs;
    }
    if (configured > kDefaultBufferTimeMs)
        LOG_INFO(
            logModule_, "Con: WARNING expert config iw_buffer_time = \"%i\" is rather large --> uses %d kB of RAM.",
            configured,
            truncated(configured / 1000.0 * format_.getFrequency() * format_.getChannelCount() * sizeof(short) / 1024));
    return configured;
}

// Callers keep the entry in a local variable until they return, because the destructor waits for
// requests in progress. Connecting, disconnecting and returning a chunk pass RC_OK for the time
// after shutdown, so that a sink can still detach without an error; the other callbacks pass
// RC_ERROR.
CallbackEntry AudioInputWrapper::enter_(char const* operation, int sourceIndex, ResultCode whenShutDown)
{
    return {shutdownSync_,
            logModule_,
            operation,
            {whenShutDown, eBadIndexText::ParamCheck},
            checkInstanceAndSourceIndex(sourceIndex),
            "checkInstanceAndSourceIndex"};
}

// Requests that the worker answers

ResultCode AudioInputWrapper::announceSinkConnected(int sourceIndex)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_OK);
    if (!entry)
        return entry.result();
    ScopedLock const lock(producerMutex_);
    // An empty optional means that the event was not queued. An answer may itself be a failure,
    // which is handed on unchanged.
    if (std::optional<ResultCode> const answer = request_(AudioEventQueue::ET_OPEN))
        return *answer;
    return LOG_FAILURE(logModule_, "announceSinkConnected(): adding event \"ET_OPEN\" to event queue failed.");
}

ResultCode AudioInputWrapper::announceSinkDisconnected(int sourceIndex)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_OK);
    if (!entry)
        return entry.result();
    ScopedLock const lock(producerMutex_);
    if (std::optional<ResultCode> const answer = request_(AudioEventQueue::ET_CLOSE))
        return *answer;
    return LOG_FAILURE(logModule_, "announceSinkDisconnected(): adding event \"ET_CLOSE\" to event queue failed.");
}

ResultCode AudioInputWrapper::requestStartGeneratingData(int sourceIndex)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_ERROR);
    if (!entry)
        return entry.result();
    LogScopeBlock const trace(logModule_, __func__, kTraceRequest);
    ScopedLock const lock(producerMutex_);

    // With a request still open, only the worker will know whether a capture runs.
    if (capturing_ && !hasOpenRequests_())
        return start_();
    return request_(AudioEventQueue::ET_START).value_or(RC_ERROR);
}

ResultCode AudioInputWrapper::requestStopGeneratingData(int sourceIndex)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_ERROR);
    if (!entry)
        return entry.result();
    LogScopeBlock const trace(logModule_, __func__, kTraceRequest);
    ScopedLock const lock(producerMutex_);
    return request_(AudioEventQueue::ET_STOP).value_or(RC_ERROR);
}

std::optional<ResultCode> AudioInputWrapper::request_(Event event)
{
    // A sink that asks again for every chunk of a pass must not fill the queue.
    bool const onWorker = workerThreadId_ == Vantrel_PAL_ThreadGetCurrentID();
    // Only a repeat of the latest request is dropped. Start, stop, start from the worker are all
    // queued, so the last one still decides. Other threads are not treated this way, as each needs
    // a ticket to get its own result.
    if (onWorker && event == lastRequest_)
        return RC_OK;

    sRequester requester;
    // No ticket is taken before the event is in the queue. A ticket without an event would shift
    // all later answers to the wrong requester.
    if (!requester.done.isValid() || eventQueue_.addEventExplicitly(event) != RC_OK)
        return std::nullopt;
    lastRequest_ = event;
    // The counter may wrap without a gap in the slots: ticket 4294967295 has slot 63, and the next
    // ticket, 0, has slot 0.
    unsigned int const slot = nextTicket_++ % kTicketCount;
    // The worker cannot wait for itself. RC_OK means here that the request is queued, not that it
    // has been carried out.
    if (onWorker)
        return RC_OK;

    // The mutex has been held since the event was queued, so the worker cannot serve the request
    // before its requester is entered.
    requesters_[slot] = &requester;
    awaitAnswer_(requester, event == AudioEventQueue::ET_START || event == AudioEventQueue::ET_STOP);
    // After a wait that was given up, the slot still points into this stack frame and must be
    // cleared before returning. The comparison spares a requester that has taken over the slot in
    // the meantime.
    if (requesters_[slot] == &requester)
        requesters_[slot] = nullptr;
    // There is no result if the wait was given up. The request then counts as accepted.
    return requester.result.value_or(RC_OK);
}

// Waits in rounds of at most kSinkPatienceMs and tests the result itself after each, so a timeout
// alone ends nothing. Only a start or stop can be given up; connecting and disconnecting wait
// until the worker has answered.
void AudioInputWrapper::awaitAnswer_(sRequester& requester, bool mayBeDeferred)
{
    while (!requester.result) {
        // Remembered before the mutex is released. If the count is unchanged after a round and the
        // worker is in the sink, a single call has lasted for the whole round. A changed count
        // shows that the worker is getting on, and the wait continues.
        unsigned int const sinkCalls = sinkCalls_;
        unlocked(producerMutex_, [&] { return requester.done.wait(kSinkPatienceMs); });

        // The sink may well be waiting for this very thread, or for a lock that it holds.
        if (!requester.result && mayBeDeferred && workerInSink_ && sinkCalls == sinkCalls_) {
            LOG_WARNING(logModule_, "request(): the sink keeps the worker thread, not waiting for the result.");
            return;
        }
    }
}

// The chunks

bool AudioInputWrapper::requestIsActive(int sourceIndex)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_ERROR);
    if (!entry)
        return false;
    ScopedLock const lock(producerMutex_);
    return active_;
}

int AudioInputWrapper::requestChunksAvailable(int sourceIndex)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_ERROR);
    if (!entry)
        return 0;
    ScopedLock const lock(producerMutex_);
    return ring_.filledCount();
}

ResultCode AudioInputWrapper::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_ERROR);
    if (!entry)
        return entry.result();
    ScopedLock const lock(producerMutex_);
    ResultCode const rc = ring_.lend(chunk);
    // Done after lending as well as after taking back, and whatever the ring answered: the
    // decision depends on both the free and the filled chunks.
    scheduleDeferredReads_();
    return rc;
}

ResultCode AudioInputWrapper::announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk)
{
    CallbackEntry const entry = enter_(__func__, sourceIndex, RC_OK);
    if (!entry)
        return entry.result();
    if (chunk == nullptr)
        return LOG_FAILURE(logModule_, "announceReturnedAudioChunk(): param check failed.");
    ScopedLock const lock(producerMutex_);
    ResultCode const rc = ring_.takeBack(*chunk);
    scheduleDeferredReads_();
    return rc;
}

// The input's announcements

ResultCode AudioInputWrapper::announceNewData()
{
    // After shutdown has begun, announcements are ignored and still reported as successful.
    auto const admitted = ScopedShutdownSync::enter(shutdownSync_);
    if (!admitted)
        return RC_OK;
    ScopedLock const lock(producerMutex_);
    if (!capturing_) {
        LOG_WARNING(logModule_, "announceNewData(): announced before startCapture() was called.");
        return RC_OK;
    }

    // A sink that fetches nothing for months must not make the count overflow.
    if (pendingReads_ < INT_MAX)
        ++pendingReads_;
    // With a full ring the package is only counted, and no event is queued for it. The warning
    // appears when the count goes from 0 to 1, so once per backlog and not for every package.
    if (ring_.freeCount() > 0)
        schedulePass_();
    else if (pendingReads_ == 1)
        LOG_WARNING(logModule_, "announceNewData(): ring buffer is full. deferring reads. (e%d, f%d, all%d)",
                    ring_.freeCount(), ring_.filledCount(), ring_.chunkCount());
    return RC_OK;
}

ResultCode AudioInputWrapper::announceEndOfData()
{
    auto const admitted = ScopedShutdownSync::enter(shutdownSync_);
    if (!admitted)
        return RC_OK;
    ScopedLock const lock(producerMutex_);
    // The exchange lets only the first announcement of the end through; a second one gets the
    // warning. The pass is scheduled even if no package is pending. From here on,
    // scheduleDeferredReads_() takes care of what is still unread.
    if (std::exchange(capturing_, false))
        schedulePass_();
    else
        LOG_WARNING(logModule_, "announceEndOfData(): announced before startCapture() was called.");
    return RC_OK;
}

// While the flag is set, further calls add no event, so a hundred announcements before the
// worker's next pass cost one place in the queue. These events take no ticket and do not count as
// open requests.
void AudioInputWrapper::schedulePass_()
{
    // A full queue does no harm: the worker looks at the flag after every event.
    if (!std::exchange(passDue_, true))
        eventQueue_.addEvent(AudioEventQueue::ET_PROCESS);
}

// After the end of a capture with packages still unread, 300 filled chunks schedule nothing; at
// 256 a pass becomes due, provided that a chunk is free to read into.
void AudioInputWrapper::scheduleDeferredReads_()
{
    // While a capture runs, its next announcement takes them up. Afterwards they wait until the sink runs low, so
    // that a long file wakes the worker once for many chunks and not for each.
    if (!capturing_ && pendingReads_ > 0 && ring_.freeCount() > 0 && ring_.filledCount() <= kAmpleSupply)
        schedulePass_();
}

} // namespace velora::audio
