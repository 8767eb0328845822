#pragma once

#include "audio/api/IAudioOutput.h"
#include "audio/endpoints/WrapperSupport.h"
#include "audio/framework/GenericAudioConsumerImpl.h"
#include "common/containers/Queue.h"
#include "common/threads/Semaphore.h"
#include "common/threads/Thread.h"
#include "common/threads/WaitCondition.h"

#include <optional>

namespace velora::audio {

/// Makes an `IAudioOutput` a module with one sink. It keeps the output's buffers filled from the source, and hands
/// each chunk back upstream, with its play time, when the output has processed it.
///
/// The thread that brings chunks or makes room does the writing, one thread at a time. A worker thread takes that
/// over for good if so configured, or once the output announces from inside a call that the wrapper made.
/// No announcement ever waits: what cannot be done at once is left to the thread that is in the way, or to the worker.
///
/// A write that the output refuses ends the stream as an abort does, and the rest of that stream goes back unplayed
/// until the source ends it or the output has had `kRecoveryMs` to recover; then the next start burst is written.
/// The first refusal is an error, and the writes that follow it count as retries until the output takes data again.
/// Whatever a refusal costs, the producer's announcement has been served.
class AudioOutputWrapper final : public GenericAudioConsumerImpl, private common::Thread
{
public:
    /// Who tells of the writes that the output refuses, and of the one with which it takes data again.
    enum class eRefusalLog
    {
        ByWrapper,
        ByOutput ///< the output logs why, so the wrapper would only repeat it
    };

    /// The output must outlive the wrapper. After a failure the wrapper can only be destroyed.
    AudioOutputWrapper(char const* name, IAudioOutput* output, ResultCode& result,
                       eRefusalLog refusalLog = eRefusalLog::ByWrapper);
    ~AudioOutputWrapper() override;

    bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) override;
    ResultCode announceSourceConnected(int sinkIndex) override;
    ResultCode announceSourceDisconnected(int sinkIndex) override;
    ResultCode announceChunksAvailable(int sinkIndex) override;
    ResultCode announceFramesDropped(int sinkIndex) override;
    ResultCode announceSourceClosed(int sinkIndex) override;
    ResultCode requestAbortProcessing(int sinkIndex) override;

    /// The output has finished with its oldest chunk at `playTime`, or now if that is negative; one that was not
    /// `played` goes back as aborted. From any thread. Fails when no chunk is outstanding.
    ResultCode announceProcessedData(long long playTime, bool played);

    String getName() const { return instanceName_; }

    /// How long a refused stream goes back unplayed before the output is tried again. A lost device that has come
    /// back plays again within about this time, and one that is still lost costs one try in each such period.
    static constexpr long long kRecoveryMs = 500;

private:
    /// What is done with the source's stream. Who may fetch is one rule apart: the writer, the one thread in
    /// `writerThreadId_`, and only in `WS_READY` or `WS_DISCARDING`.
    enum eWriteState
    {
        /// Between streams: the next begins once a start burst is available, or a closed source's rest, however short.
        WS_WAIT_FOR_START_BURST,
        /// A stream plays: chunks are written while the output has room, and `endOfData` follows the source's end.
        WS_READY,
        /// An abort or a disconnection is under way or came last: nothing is fetched, and what comes back counts as
        /// aborted, until chunks are announced.
        WS_ABORTING,
        /// The output refused a write and was aborted: the rest of the stream goes straight back unplayed, until the
        /// source ends it, or until `kRecoveryMs` after the refusal, when the next start burst tries the output again.
        WS_DISCARDING
    };

    /// A chunk on its way back to the source.
    struct sFinishedChunk
    {
        IAudioChunk const* chunk = nullptr;
        long long timeStamp = kNoTimeStamp;
        IAudioSource::eConsumptionType type = IAudioSource::CT_ABORTED;
    };

    static constexpr int kSinkIndex = 0;
    static constexpr int kQueueBlockSize = 64;
    static constexpr unsigned int kNoThread = 0;
    static constexpr long long kOpenEnd = -1;

    ResultCode init_(char const* name);
    ResultCode configure_(String const& name);
    bool checkIndex_(char const* operation, int sinkIndex) const;

    // Starting and keeping up the writing. Whatever calls the source or the output releases the mutex meanwhile.
    void run() override;
    void wakeWorker_() ZQ_REQUIRES(consumerMutex_);
    bool isBlocked_() const ZQ_REQUIRES(consumerMutex_);
    void catchUp_() ZQ_REQUIRES(consumerMutex_);
    void endWaitAt_(int chunkCount) ZQ_REQUIRES(consumerMutex_);
    ResultCode continueWriting_() ZQ_REQUIRES(consumerMutex_);
    int chunksAvailable_() ZQ_REQUIRES(consumerMutex_);
    bool isSourceActive_() ZQ_REQUIRES(consumerMutex_);

    // The write loop.
    ResultCode requestChunksAndWrite_(bool onCallersThread) ZQ_REQUIRES(consumerMutex_);
    bool isWriter_() const ZQ_REQUIRES(consumerMutex_) { return writerThreadId_ == Vantrel_PAL_ThreadGetCurrentID(); }
    bool mayWrite_(bool onCallersThread) const ZQ_REQUIRES(consumerMutex_);
    bool mayFetch_(bool onCallersThread) ZQ_REQUIRES(consumerMutex_);
    ResultCode fetchChunks_(bool onCallersThread) ZQ_REQUIRES(consumerMutex_);
    ResultCode writeChunk_(IAudioChunk const* chunk, Array<short>&& samples) ZQ_REQUIRES(consumerMutex_);
    void endRefusedStream_() ZQ_REQUIRES(consumerMutex_);
    bool isRecoveryDue_() const ZQ_REQUIRES(consumerMutex_);
    bool hasReachedClose_() const ZQ_REQUIRES(consumerMutex_);
    void endStreamIfOver_() ZQ_REQUIRES(consumerMutex_);
    int chunksToStart_() ZQ_REQUIRES(consumerMutex_);
    template <class Call>
    ResultCode callOutput_(Call call) ZQ_REQUIRES(consumerMutex_);

    // Handing chunks back.
    ResultCode reserveRecords_(int count) ZQ_REQUIRES(consumerMutex_);
    ResultCode handBackProcessed_() ZQ_REQUIRES(consumerMutex_);

    /// What ended the output's part in the stream. An abort reports every chunk played, so what is left after one is
    /// lost; a close between two bursts reports nothing, and what is left is simply handed back.
    enum class eEnd
    {
        Abort,
        Close
    };

    ResultCode handBackLeftovers_(char const* operation, eEnd end = eEnd::Abort) ZQ_REQUIRES(consumerMutex_);

    /// Failures are logged in the name of `operation`, if there is one.
    ResultCode handBack_(sFinishedChunk const& finished, char const* operation = nullptr) ZQ_REQUIRES(consumerMutex_);

    // Aborting. One thread at a time is between `beginAbort_` and `endAbort_`.
    bool holdsNothing_() const ZQ_REQUIRES(consumerMutex_);
    void beginAbort_() ZQ_REQUIRES(consumerMutex_);
    ResultCode abortOutput_(char const* operation) ZQ_REQUIRES(consumerMutex_);
    void endAbort_() ZQ_REQUIRES(consumerMutex_);

    /// Constant once constructed.
    IAudioOutput* const output_;
    eRefusalLog const refusalLog_;
    AudioFormat format_;
    int bufferCount_ = 0;
    int startBurst_ = 0;

    common::Semaphore wakeSemaphore_;
    common::WaitCondition abortDone_;
    common::WaitCondition writeDone_;

    eWriteState writeState_ ZQ_GUARDED_BY(consumerMutex_) = WS_WAIT_FOR_START_BURST;
    bool opened_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool passDue_ ZQ_GUARDED_BY(consumerMutex_) = false;            ///< something has changed while the writer was out
    bool announcementMissed_ ZQ_GUARDED_BY(consumerMutex_) = false; ///< it came during an abort, or before the open
    bool alwaysUseThread_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool workerWoken_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool shuttingDown_ ZQ_GUARDED_BY(consumerMutex_) = false;

    unsigned int writerThreadId_ ZQ_GUARDED_BY(consumerMutex_) = kNoThread;   ///< an abort takes the role away
    unsigned int callingThreadId_ ZQ_GUARDED_BY(consumerMutex_) = kNoThread;  ///< inside `write` or `endOfData`
    unsigned int abortingThreadId_ ZQ_GUARDED_BY(consumerMutex_) = kNoThread; ///< aborting or disconnecting

    /// Oldest first: written and not yet announced, and announced and not yet handed back.
    common::Queue<IAudioChunk const*> outstanding_ ZQ_GUARDED_BY(consumerMutex_){kQueueBlockSize};
    common::Queue<sFinishedChunk> processed_ ZQ_GUARDED_BY(consumerMutex_){kQueueBlockSize};
    IAudioChunk const* chunkInWrite_ ZQ_GUARDED_BY(consumerMutex_) = nullptr;

    /// Counted in chunks fetched: the end of the oldest stream that the source has closed and the writer not finished.
    long long fetched_ ZQ_GUARDED_BY(consumerMutex_) = 0;
    long long streamEnd_ ZQ_GUARDED_BY(consumerMutex_) = kOpenEnd;
    /// The platform time of the last refused write, while the output refuses.
    std::optional<std::uint32_t> refusedAt_ ZQ_GUARDED_BY(consumerMutex_);
    TimeStampFallback playTimes_ ZQ_GUARDED_BY(consumerMutex_);
};

} // namespace velora::audio
