#pragma once

#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/framework/PassLoop.h"
#include "audio/resampling/ISampleRateConverterCore.h"
#include "audio/stream/ChunkBufferQueue.h"
#include "audio/stream/TimeStampMapper.h"
#include "common/threads/WaitCondition.h"

#include <memory>
#include <optional>

namespace velora::audio {

/// Converts whatever its producer generates to the configured rate and chunk size, on its neighbours' threads. It takes
/// input only while an output chunk is free, and carries time stamps through in both directions.
class SampleRateConverterImpl final : public GenericAudioProcessorImpl
{
public:
    enum StreamState : int
    {
        STREAM_STATE_IDLE,
        STREAM_STATE_ACTIVE,
        STREAM_STATE_PROCESSING,
        STREAM_STATE_ABORTING
    };

    static char const* toStr(StreamState state);

    /// From the "module_config" of that name.
    SampleRateConverterImpl(String const& instanceName, ResultCode& rc);

    /// A `core` must outlive the module; without one the module makes its own.
    SampleRateConverterImpl(String const& instanceName, ResultCode& rc, ISampleRateConverterCore* core,
                            int const& ringBufferSize, SRCFilterScope const& filterScope, String const& filterFile,
                            String const& filterName, int const& outputSampleRate, int const& outputSamplesPerChannel,
                            int const& outputChannelCount);
    ~SampleRateConverterImpl() override;

    /// Accepting another format than the current one sets the converter up for it, and drops the buffered input.
    bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) override;
    ResultCode announceSourceDisconnected(int sinkIndex) override;
    ResultCode announceChunksAvailable(int sinkIndex) override;
    ResultCode announceSourceClosed(int sinkIndex) override;
    ResultCode requestAbortProcessing(int sinkIndex) override;

    bool requestIsActive(int sourceIndex) override;
    ResultCode requestStartGeneratingData(int sourceIndex) override;
    int requestChunksAvailable(int sourceIndex) override;
    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override;
    ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) override;
    ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                       IAudioSource::eConsumptionType type) override;
    ResultCode announceSinkDisconnected(int sourceIndex) override;

private:
    struct sSettings
    {
        int ringBufferSize = 0;
        SRCFilterScope filterScope = SRC_FILTER_SCOPE_RECOGNITION;
        String filterFile;
        String filterName;
        int sampleRate = 0;
        int samplesPerChannel = 0;
        int channelCount = 0;
    };

    /// What a pass has to announce.
    struct sPassOutcome
    {
        bool produced = false;
        bool endOfStream = false;
    };

    using ThreadId = std::optional<unsigned int>;

    static constexpr sEntryRules kUntraced{RC_ERROR, eBadIndexText::NamesCheck, nullptr, true};
    static constexpr sEntryRules kPerStream{RC_ERROR, eBadIndexText::NamesCheck, &common::logging::kTraceCall, true};
    static constexpr sEntryRules kPerChunk{RC_ERROR, eBadIndexText::NamesCheck, &common::logging::kTraceChunk, true};

    // Set-up: SampleRateConverterImpl.cpp

    /// Without `settings` it reads the configuration.
    ResultCode construct_(String const& instanceName, ISampleRateConverterCore* core,
                          std::optional<sSettings> settings);
    ResultCode readConfiguration_(String const& instanceName, sSettings& settings) const;
    ResultCode checkFilterKeys_(SRCFilterScope scope, bool hasFile, bool hasName) const;
    ResultCode init_(String const& instanceName, ISampleRateConverterCore* core, sSettings const& settings);
    ResultCode checkSettings_(sSettings const& settings) const;
    ResultCode createParts_(String const& instanceName, ISampleRateConverterCore* core);
    void deinit_();
    ResultCode configureFor_(AudioFormat const& format) ZQ_REQUIRES(processorMutex_);

    // Conversion: SampleRateConverterProcess.cpp

    ResultCode process_() ZQ_REQUIRES(processorMutex_);
    ResultCode runPass_() ZQ_REQUIRES(processorMutex_);
    ResultCode convert_(sPassOutcome& outcome) ZQ_REQUIRES(processorMutex_);
    ResultCode fetchChunk_() ZQ_REQUIRES(processorMutex_);
    ResultCode insert_(IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_);
    ResultCode produceChunk_(int frames) ZQ_REQUIRES(processorMutex_);
    ResultCode fill_(AudioChunkImpl& chunk, int frames) ZQ_REQUIRES(processorMutex_);
    ResultCode endStream_() ZQ_REQUIRES(processorMutex_);

    // Stream control: SampleRateConverterStream.cpp

    void activate_() ZQ_REQUIRES(processorMutex_);
    void waitForAbort_() ZQ_REQUIRES(processorMutex_);
    ResultCode abort_() ZQ_REQUIRES(processorMutex_);
    /// True when it has dumped chunks. It leaves their input in `completedInput_`, for the caller to report as aborted.
    bool dumpUnrequested_() ZQ_REQUIRES(processorMutex_);
    ResultCode takeBack_(IAudioChunk const* chunk) ZQ_REQUIRES(processorMutex_);
    ResultCode resetCore_(char const* operation) ZQ_REQUIRES(processorMutex_);

    /// Takes all output back and reports all input as aborted.
    ResultCode dropOutput_(char const* operation) ZQ_REQUIRES(processorMutex_);

    /// Both report the time stamps that the mapper has just put into `completedInput_`, and release the mutex
    /// meanwhile: the first `heard` with `type`, the rest as aborted. The first leaves out input that has been
    /// reported before.
    ResultCode reportUpstream_(char const* operation, IAudioSource::eConsumptionType type,
                               int heard = TimeStampMapper::kAllHeard) ZQ_REQUIRES(processorMutex_);
    ResultCode reportAll_(char const* operation, IAudioSource::eConsumptionType type,
                          int heard = TimeStampMapper::kAllHeard) ZQ_REQUIRES(processorMutex_);

    // Written by the initialisation and only read afterwards.
    sSettings settings_;
    AudioFormat outputFormat_;
    std::unique_ptr<TimeStampMapper> timestampMapper_;
    std::unique_ptr<ISampleRateConverterCore> ownCore_;
    ISampleRateConverterCore* sampleRateConverterCore_ = nullptr;
    std::unique_ptr<ChunkBufferQueue> outputChunkBuffer_;

    /// Invalid while the core has refused the latest format.
    AudioFormat inputFormat_ ZQ_GUARDED_BY(processorMutex_) = AudioFormat::placeholder();

    StreamState streamState_ ZQ_GUARDED_BY(processorMutex_) = STREAM_STATE_IDLE;
    bool sourceClosed_ ZQ_GUARDED_BY(processorMutex_) = false; ///< and the rest is still to be flushed

    /// A start or new data came while a stream was ending or being aborted, so the next stream follows at once.
    bool nextStreamWaits_ ZQ_GUARDED_BY(processorMutex_) = false;

    /// The input inside the core, and the time of its last frame.
    int bufferedFrames_ ZQ_GUARDED_BY(processorMutex_) = 0;
    long long lastInputTimeStamp_ ZQ_GUARDED_BY(processorMutex_) = kNoTimeStamp;

    /// The mapper's oldest package stands for input that outlasted a consumer and has been reported as aborted.
    bool oldestInputReported_ ZQ_GUARDED_BY(processorMutex_) = false;
    Array<long long> completedInput_ ZQ_GUARDED_BY(processorMutex_);

    PassLoop::State passState_ ZQ_GUARDED_BY(processorMutex_);

    /// Each gate is closed while its work runs. A neighbour may call back on the thread that does that work, which then
    /// must not wait for itself.
    common::WaitCondition processCondition_;
    common::WaitCondition abortCondition_;
    ThreadId processThread_ ZQ_GUARDED_BY(processorMutex_);
    ThreadId abortThread_ ZQ_GUARDED_BY(processorMutex_);
};

} // namespace velora::audio
