#pragma once

#include "audio/api/IAudioToFile.h"
#include "audio/framework/GenericAudioConsumerImpl.h"
#include "audio/processing/RecordingFile.h"
#include "audio/stream/ShutdownSync.h"
#include "common/threads/Semaphore.h"
#include "common/threads/Thread.h"
#include "common/threads/WaitCondition.h"

#include <atomic>

namespace velora::audio {

/// The recorder. Announcements only wake its worker, so a slow disk never holds the producer up. Each pass of the
/// worker writes all chunks that there are, and then looks whether the stream has ended.
///
/// Lock order: `controlMutex_`, `consumerMutex_`, the locks upstream.
class AudioToFileImpl final : public IAudioToFile, public GenericAudioConsumerImpl, private common::Thread
{
public:
    static ResultCode create(char const* instanceName, IAudioToFile*& recorder);

    AudioToFileImpl(char const* instanceName, ResultCode& rc);
    ~AudioToFileImpl() override;

    ResultCode start(char const* fileName, FileType type, FileMode mode) override;
    ResultCode stop(StopMode mode) override;
    void destroy() override { delete this; }

    bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) override;
    ResultCode announceSourceConnected(int sinkIndex) override;
    ResultCode announceSourceDisconnected(int sinkIndex) override;
    ResultCode announceChunksAvailable(int sinkIndex) override;
    ResultCode announceSourceClosed(int sinkIndex) override;
    ResultCode requestAbortProcessing(int sinkIndex) override;

private:
    static constexpr int kSink = 0;
    static constexpr int kStopTimeOutMs = 10000;

    /// No announcement repeats a chunk that could not be fetched, so the worker tries again by itself. When the source
    /// has ended its stream, that many failures in a row end it here too.
    static constexpr int kRetryMs = 20;
    static constexpr int kMaxFailedFetches = 5;

    ResultCode init_(char const* instanceName);

    // The host's threads
    ResultCode openRecording_(String const& fileName, FileType type, FileMode mode) ZQ_REQUIRES(controlMutex_);
    ResultCode startSource_() ZQ_REQUIRES(controlMutex_);
    ResultCode stopNow_() ZQ_REQUIRES(controlMutex_);
    ResultCode stopWhenFinished_() ZQ_REQUIRES(controlMutex_);
    ResultCode stopSource_() ZQ_REQUIRES(controlMutex_);
    void waitForEndOfStream_(int milliseconds);
    ResultCode closeRecording_(ResultCode sourceStopped) ZQ_REQUIRES(controlMutex_);

    /// Returns once the worker has given its chunk back and will not call the source again.
    void leaveSource_();

    // The worker
    void run() override;
    void drain_() ZQ_REQUIRES(consumerMutex_);
    ResultCode fetch_(IAudioChunk const*& chunk) ZQ_REQUIRES(consumerMutex_);
    ResultCode record_(IAudioChunk const& chunk) ZQ_REQUIRES(consumerMutex_);
    void giveBack_(IAudioChunk const* chunk);
    void checkForEndOfStream_() ZQ_REQUIRES(consumerMutex_);
    void markEndOfStream_() ZQ_REQUIRES(consumerMutex_);

    ShutdownSync shutdownSync_;

    /// Lets one `start` or `stop` run at a time. Only the wait that has no limit gives it up.
    common::Mutex controlMutex_;
    ResultCode stopResult_ ZQ_GUARDED_BY(controlMutex_) = RC_OK;
    CallCounter waitingStops_;

    common::Semaphore wakeUp_;
    common::WaitCondition streamEnded_; ///< closed from the start of a recording to the end of its stream, or its own

    /// Both change with both mutexes held.
    std::atomic<bool> active_{false};
    std::atomic<unsigned int> recordingId_{0};

    /// A `stop(SM_NOW)` has stopped the source and waits for its end.
    std::atomic<bool> sourceStopped_{false};

    /// The latest one offered.
    AudioFormat format_ ZQ_GUARDED_BY(consumerMutex_){AudioFormat::SAMPLES_PCM16, 16000, 512, 1};
    RecordingFile file_ ZQ_GUARDED_BY(consumerMutex_){logModule_};
    bool connected_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool starting_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool endCheckDeferred_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool endOfStreamFound_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool stopWaiting_ ZQ_GUARDED_BY(consumerMutex_) = false;
    bool chunksLost_ ZQ_GUARDED_BY(consumerMutex_) = false;
    int failedFetches_ ZQ_GUARDED_BY(consumerMutex_) = 0;
    bool quit_ ZQ_GUARDED_BY(consumerMutex_) = false;
};

} // namespace velora::audio
