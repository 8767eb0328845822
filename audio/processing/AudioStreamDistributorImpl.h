#pragma once

#include "audio/processing/DistributorPool.h"
#include "audio/processing/DumpedReports.h"
#include "audio/processing/PullingProcessor.h"

namespace velora::audio {

class IAudioStreamDistributorConfig;
class IAudioStreamDistributorSourceConfig;

/// Copies chosen channels of one input to each of several outputs. The master output starts, stops and paces the
/// input, and only its consumption reports go upstream. A slave that falls behind misses whole chunks and is told so.
class AudioStreamDistributorImpl final : public PullingProcessor
{
public:
    AudioStreamDistributorImpl(char const* name, ResultCode& rc);
    ~AudioStreamDistributorImpl() override;

    ResultCode requestDesiredAudioFormat(int sinkIndex, AudioFormat& format) override;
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
    ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                       IAudioSource::eConsumptionType type) override;

private:
    /// What a pass has decided for all outputs at once, and tells them one by one with the mutex released.
    enum class eNews
    {
        None,
        Filled,
        Dropped,
        Closed
    };

    struct sStreamSrcBuf
    {
        Array<int> channels; ///< of the input, counted from 1
        DistributorPool bufferQueue;
        bool started = false;
        bool active = false;
        bool closePending = false; ///< stopped while a chunk is distributed, and active until that chunk is announced
        bool abortDue = false;
        eNews news = eNews::None;
    };

    ResultCode init_(char const* name);
    ResultCode initData_(Array<String>& names, Array<AudioFormat>& formats);
    ResultCode validateConfig(IAudioStreamDistributorConfig const& config, Array<String>& names, String& master,
                              Array<Array<int>>& channelLists) const;
    ResultCode readOutput_(IAudioStreamDistributorSourceConfig const& config, Array<int>& channels) const;
    ResultCode findMaster_(IAudioStreamDistributorConfig const& config, Array<String> const& names,
                           String& master) const;
    ResultCode initOnConnect_(int sinkIndex, AudioFormat const& format);
    ResultCode prepareOutput_(int index, AudioFormat const& input, int count) ZQ_REQUIRES(processorMutex_);

    ResultCode processInput_() ZQ_REQUIRES(processorMutex_);
    ResultCode startOutput_(int index) ZQ_REQUIRES(processorMutex_);
    ResultCode stopOutput_(int index) ZQ_REQUIRES(processorMutex_);
    void forgetConsumer_(int index) ZQ_REQUIRES(processorMutex_);
    ResultCode resetOnDisconnect_(int index, bool consumerGone) ZQ_REQUIRES(processorMutex_);

    bool hasRoom_() const override ZQ_REQUIRES(processorMutex_);
    ResultCode process_(IAudioChunk const& chunk) override ZQ_REQUIRES(processorMutex_);
    void finishPass_() override ZQ_REQUIRES(processorMutex_);
    ResultCode distribute_(IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_);
    ResultCode announceNews_() ZQ_REQUIRES(processorMutex_);

    /// Reports that many of the master's chunks upstream as aborted, with the mutex released.
    ResultCode reportDumped_(char const* operation, int count) ZQ_REQUIRES(processorMutex_);

    ResultCode abort_() ZQ_REQUIRES(processorMutex_);
    ResultCode abortConsumer_(int index) const;
    ResultCode resetOnAbort_(int index) ZQ_REQUIRES(processorMutex_);

    /// Started, active, and with a consumer: whatever it is sent, it has asked for, and its close will follow.
    bool isServed_(int index) const ZQ_REQUIRES(processorMutex_);

    /// Written by the construction and only read afterwards.
    int masterOutputIndex_ = -1;
    int inputChannelCount_ = 0;
    int bufferLengthMs_ = -1;

    /// One for each source.
    std::unique_ptr<sStreamSrcBuf[]> outputStreams_ ZQ_GUARDED_BY(processorMutex_);
    /// The master's chunks that the producer has not heard of yet.
    DumpedReports masterReports_ ZQ_GUARDED_BY(processorMutex_);

    /// From the copying of a chunk to the end of its announcements.
    bool distributing_ ZQ_GUARDED_BY(processorMutex_) = false;
};

} // namespace velora::audio
