#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/endpoints/InputRing.h"
#include "audio/endpoints/WrapperSupport.h"
#include "audio/framework/CallbackEntry.h"
#include "audio/framework/GenericAudioProducerImpl.h"
#include "audio/stream/AudioEventQueue.h"
#include "common/threads/Thread.h"

namespace velora::audio {

/// Makes an `IAudioInput` a module with one source. A worker thread makes every call into the input, one at a time,
/// reads each announced package into a ring of chunks, and announces those to the sink.
///
/// Whoever connects, disconnects, starts or stops waits for the worker and gets the input's result. The exception is
/// a start or stop that the worker cannot get to because it is inside the sink: when that request comes from the
/// worker itself, or the sink keeps the worker for more than a second, it succeeds and is carried out afterwards.
class AudioInputWrapper final : public GenericAudioProducerImpl, private common::Thread
{
public:
    /// The input must outlive the wrapper. After a failure the wrapper can only be destroyed.
    AudioInputWrapper(char const* name, IAudioInput* input, ResultCode& result);
    ~AudioInputWrapper() override;

    ResultCode announceSinkConnected(int sourceIndex) override;
    ResultCode announceSinkDisconnected(int sourceIndex) override;
    bool requestIsActive(int sourceIndex) override;
    ResultCode requestStartGeneratingData(int sourceIndex) override;
    ResultCode requestStopGeneratingData(int sourceIndex) override;
    int requestChunksAvailable(int sourceIndex) override;
    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override;
    ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) override;

    /// The input's announcements, from any thread. They call nobody, never wait for the worker and always succeed.
    ResultCode announceNewData();
    ResultCode announceEndOfData();

    String getName() const { return instanceName_; }

private:
    using Event = AudioEventQueue::eAudioEventType;

    /// A thread that waits for the worker; it lives on that thread's stack.
    struct sRequester
    {
        common::Semaphore done;
        std::optional<ResultCode> result;
    };

    static constexpr int kSourceIndex = 0;

    /// Room for a full event queue and the request in hand. A power of two, so that the tickets may wrap.
    static constexpr unsigned int kTicketCount = 64;
    static_assert(kTicketCount > AudioEventQueue::kCapacity);

    ResultCode init_(char const* name);
    ResultCode createRing_(String const& name);
    int chooseBufferTime_(int configured) const;
    CallbackEntry enter_(char const* operation, int sourceIndex, ResultCode whenShutDown);

    /// Has the worker handle `event` and returns its answer; nothing when the event cannot be queued.
    std::optional<ResultCode> request_(Event event) ZQ_REQUIRES(producerMutex_);
    void awaitAnswer_(sRequester& requester, bool mayBeDeferred) ZQ_REQUIRES(producerMutex_);
    bool hasOpenRequests_() const ZQ_REQUIRES(producerMutex_) { return servedTicket_ != nextTicket_; }
    void schedulePass_() ZQ_REQUIRES(producerMutex_);
    void scheduleDeferredReads_() ZQ_REQUIRES(producerMutex_);

    /// The worker's side. All of these release the mutex on the way.
    void run() override;
    void serve_(Event event) ZQ_REQUIRES(producerMutex_);
    ResultCode open_() ZQ_REQUIRES(producerMutex_);
    ResultCode close_() ZQ_REQUIRES(producerMutex_);
    ResultCode start_() ZQ_REQUIRES(producerMutex_);
    ResultCode stop_() ZQ_REQUIRES(producerMutex_);
    ResultCode stopCapture_() ZQ_REQUIRES(producerMutex_);
    void process_() ZQ_REQUIRES(producerMutex_);
    bool readPackage_() ZQ_REQUIRES(producerMutex_);
    ResultCode fillChunk_(AudioChunkImpl& chunk) ZQ_REQUIRES(producerMutex_);
    ResultCode callInput_(ResultCode (IAudioInput::*operation)()) ZQ_REQUIRES(producerMutex_);
    ResultCode tellSink_(ResultCode (AudioSourceImpl::*announcement)() const) ZQ_REQUIRES(producerMutex_);

    IAudioInput* const input_;
    AudioFormat format_; ///< constant once constructed
    AudioEventQueue eventQueue_;
    ShutdownSync shutdownSync_;

    bool opened_ ZQ_GUARDED_BY(producerMutex_) = false;
    bool capturing_ ZQ_GUARDED_BY(producerMutex_) = false; ///< the input's announcements count
    bool active_ ZQ_GUARDED_BY(producerMutex_) = false;    ///< the sink has not been told of the stream's end yet
    int pendingReads_ ZQ_GUARDED_BY(producerMutex_) = 0;   ///< packages announced and not yet read
    bool passDue_ ZQ_GUARDED_BY(producerMutex_) = false;
    InputRing ring_ ZQ_GUARDED_BY(producerMutex_){logModule_};
    TimeStampFallback timeStamps_ ZQ_GUARDED_BY(producerMutex_);

    /// Each queued request has a ticket, and they are served in order. A ticket's requester is null if nobody waits.
    std::array<sRequester*, kTicketCount> requesters_ ZQ_GUARDED_BY(producerMutex_) = {};
    unsigned int nextTicket_ ZQ_GUARDED_BY(producerMutex_) = 0;
    unsigned int servedTicket_ ZQ_GUARDED_BY(producerMutex_) = 0;
    Event lastRequest_ ZQ_GUARDED_BY(producerMutex_) = AudioEventQueue::ET_EMPTY; ///< until the worker takes it up

    unsigned int workerThreadId_ ZQ_GUARDED_BY(producerMutex_) = 0;
    bool workerInSink_ ZQ_GUARDED_BY(producerMutex_) = false;
    unsigned int sinkCalls_ ZQ_GUARDED_BY(producerMutex_) = 0; ///< tells one long call from many short ones
};

} // namespace velora::audio
