#pragma once

#include "audio/processing/PullingProcessor.h"
#include "audio/processing/SpeechDetector.h"
#include "audio/stream/AudioTools.h"
#include "common/containers/Queue.h"

#include <array>

namespace velora::audio {

/// Cuts one utterance out of a mono stream. It holds the producer's chunks back until speech is confirmed, then hands
/// them on with their lead-in, and after enough silence it stops the producer and closes the stream. The consumer's
/// stop request makes it ready for the next utterance.
class AudioSegmentationModuleImpl final : public PullingProcessor
{
public:
    AudioSegmentationModuleImpl(char const* name, ResultCode& rc);
    ~AudioSegmentationModuleImpl() override;

    bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) override;
    ResultCode announceSourceConnected(int sinkIndex) override;
    ResultCode announceSourceDisconnected(int sinkIndex) override;
    ResultCode announceChunksAvailable(int sinkIndex) override;
    ResultCode announceSourceClosed(int sinkIndex) override;
    ResultCode requestAbortProcessing(int sinkIndex) override;

    ResultCode announceSinkDisconnected(int sourceIndex) override;
    bool requestIsActive(int sourceIndex) override;
    ResultCode requestStartGeneratingData(int sourceIndex) override;
    ResultCode requestStopGeneratingData(int sourceIndex) override;
    int requestChunksAvailable(int sourceIndex) override;
    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override;
    ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) override;

    /// Draws levels as bars on the console, for tuning from a debugger.
    static void debugPrintRms_(Array<int> const& rms);

private:
    using ChunkQueue = common::Queue<IAudioChunk const*>;

    static constexpr int kOutput = 0;
    static constexpr int kQueueBlockSize = 128;

    ResultCode init_(char const* name);
    ResultCode resetFor_(AudioFormat const& format) ZQ_REQUIRES(processorMutex_);
    void restartIfIdle_() ZQ_REQUIRES(processorMutex_);

    ResultCode process_(IAudioChunk const& chunk) override ZQ_REQUIRES(processorMutex_);
    void finishPass_() override ZQ_REQUIRES(processorMutex_);
    ResultCode returnUnseen_(IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_);
    ResultCode measure_(IAudioChunk const& chunk, int& level) ZQ_REQUIRES(processorMutex_);

    /// True when the chunk ends the segment.
    bool detect_(int level, int durationMs) ZQ_REQUIRES(processorMutex_);

    /// Gives every queue room for every chunk and one more, so that no move between them can fail.
    ResultCode makeRoom_() ZQ_REQUIRES(processorMutex_);
    static void enqueue_(ChunkQueue& queue, IAudioChunk const* chunk);

    /// Queues the chunk; the result is the number of chunks that this has released to the consumer.
    int place_(IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_);

    /// These release the mutex.
    ResultCode announceReleased_(int count) ZQ_REQUIRES(processorMutex_);
    ResultCode endSegment_() ZQ_REQUIRES(processorMutex_);
    ResultCode returnChunk_(IAudioChunk const* chunk, IAudioSource::eConsumptionType type = IAudioSource::CT_CONSUMED)
        ZQ_REQUIRES(processorMutex_);
    ResultCode trim_(ChunkQueue& queue, long long keep, IAudioSource::eConsumptionType type = IAudioSource::CT_CONSUMED)
        ZQ_REQUIRES(processorMutex_);

    SpeechDetector detector_ ZQ_GUARDED_BY(processorMutex_);
    std::array<int, AudioTools::kFilterStateSize> filterState_ ZQ_GUARDED_BY(processorMutex_){};
    Array<short> filtered_ ZQ_GUARDED_BY(processorMutex_);
    Array<int> levels_ ZQ_GUARDED_BY(processorMutex_);

    bool active_ ZQ_GUARDED_BY(processorMutex_) = false;

    /// The segment has ended, and the consumer has not yet answered with its stop request.
    bool upstreamStopped_ ZQ_GUARDED_BY(processorMutex_) = false;
    long long silentReturnCount_ ZQ_GUARDED_BY(processorMutex_) = 0;

    /// A chunk of the producer is in one of these, oldest first, and whoever takes it out returns it.
    ChunkQueue preSpeechQueue_ ZQ_GUARDED_BY(processorMutex_){kQueueBlockSize};
    ChunkQueue outputQueue_ ZQ_GUARDED_BY(processorMutex_){kQueueBlockSize};
    ChunkQueue withConsumer_ ZQ_GUARDED_BY(processorMutex_){kQueueBlockSize};

    /// Chunks that the consumer will still return, although they went back when their producer was disconnected.
    int orphanCount_ ZQ_GUARDED_BY(processorMutex_) = 0;
};

} // namespace velora::audio
