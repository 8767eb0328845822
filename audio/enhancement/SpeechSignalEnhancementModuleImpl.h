#pragma once

#include "audio/enhancement/QveCore.h"
#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/framework/PassLoop.h"
#include "audio/stream/ChunkBufferQueue.h"
#include "audio/stream/TimeStampMapper.h"
#include "common/threads/WaitCondition.h"

#include <memory>

namespace velora::audio {

class QveTcpDebugInterface;

/// Runs the enhancement engine on one stream of microphone, receive and reference channels. Input chunks may have any
/// length; each output chunk is one engine frame. The engine's "bsd_file" decides both formats.
///
/// It has no thread: the neighbours' callbacks run a pass, one at a time. `processorMutex_` is held while the engine
/// works and while the upstream is asked or fetched from, and released for every announcement.
///
/// The sources are split by concern: set-up, stream control (…Control.cpp) and the pass (…Processing.cpp).
class SpeechSignalEnhancementModuleImpl final : public GenericAudioProcessorImpl
{
public:
    /// From the "module_config" of that name. After a failure, either way, the module can only be destroyed.
    SpeechSignalEnhancementModuleImpl(char const* name, ResultCode& rc);

    /// A `debugPort` of 0 opens none.
    SpeechSignalEnhancementModuleImpl(char const* name, char const* bsdFile, ResultCode& rc, int ringBufferSize,
                                      bool adaptOnConnect, int debugPort);
    ~SpeechSignalEnhancementModuleImpl() override;

    /// For the version report; on any thread.
    static String getCoreVersion();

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
    /// Whether a pass is running is told by `passState_`, because a pass can outlast any of these.
    enum eProcessingState
    {
        PS_IDLE,             ///< an announcement of input starts the module
        PS_STARTED,          ///< producing output
        PS_ADAPTING,         ///< the engine learns from the input, and its output is discarded
        PS_ADAPTING_STARTED, ///< producing output; a stop leads back to PS_ADAPTING
        PS_RESETTING         ///< an abort or the input's disconnection is under way, and `resetGate_` is closed
    };

    struct sOptions
    {
        String bsdFile;
        int ringBufferSize = 0;
        bool adaptOnConnect = false;
        int debugPort = 0;
    };

    /// The consumption of one input chunk, still to be told to the upstream.
    struct sConsumption
    {
        long long timeStamp;
        IAudioSource::eConsumptionType type;
    };

    static constexpr sEntryRules kPlain{RC_ERROR, eBadIndexText::ParamCheck};
    static constexpr sEntryRules kTraced{RC_ERROR, eBadIndexText::ParamCheck, &common::logging::kTraceCall};
    static constexpr int kConsumptionBlockSize = 16;

    AudioSinkImpl& upstream_() const { return sink_(0); }
    AudioSourceImpl& downstream_() const { return source_(0); }

    // Set-up
    ResultCode readConfiguration_(String const& name, sOptions& options) const;
    ResultCode initModule_(String const& name, sOptions const& options);
    ResultCode pullConfigDetailsFromQVECore_();

    // Stream control
    bool isProducing_() const ZQ_REQUIRES(processorMutex_);
    ResultCode takeAnnouncement_() ZQ_REQUIRES(processorMutex_);
    /// Queues the input of the dumped chunks as aborted. The caller reports it once its state lets the mutex go.
    void dumpUnrequestedOutput_(char const* operation) ZQ_REQUIRES(processorMutex_);
    void dropStagedInput_() ZQ_REQUIRES(processorMutex_);
    ResultCode dropStream_(char const* operation, char const* advice) ZQ_REQUIRES(processorMutex_);
    ResultCode reportAbortedInput_(char const* operation) ZQ_REQUIRES(processorMutex_);
    void beginReset_() ZQ_REQUIRES(processorMutex_);
    void endReset_() ZQ_REQUIRES(processorMutex_);

    /// Returns at once in a call that the reset itself caused. Not for anything that a returned chunk can set off: a
    /// speaker's abort waits for the thread that returns its chunks.
    void awaitEndOfReset_() ZQ_REQUIRES(processorMutex_);

    int lendableChunks_() const ZQ_REQUIRES(processorMutex_);

    // The pass
    ResultCode requestChunksAndProcess_() ZQ_REQUIRES(processorMutex_);
    bool canTakeFrame_() const ZQ_REQUIRES(processorMutex_);
    ResultCode processChunk_() ZQ_REQUIRES(processorMutex_);
    ResultCode readInput_(Array<short>& samples) ZQ_REQUIRES(processorMutex_);
    bool processFrames_(Array<short> const& samples) ZQ_REQUIRES(processorMutex_);
    bool produceFrame_(sFrame const& frame) ZQ_REQUIRES(processorMutex_);
    bool runEngine_(sFrame const& frame, short* out) ZQ_REQUIRES(processorMutex_);
    /// The input frames that the next frame uses up: its own, and the staged ones that were dropped before it.
    int takeFrameInput_() ZQ_REQUIRES(processorMutex_);
    void writeOffFrame_() ZQ_REQUIRES(processorMutex_);
    bool hasInputEnded_() const ZQ_REQUIRES(processorMutex_);
    void endStream_() ZQ_REQUIRES(processorMutex_);

    // Towards the upstream. Those that call it release the mutex meanwhile.
    ResultCode returnPendingChunk_(char const* operation) ZQ_REQUIRES(processorMutex_);
    void mapConsumption_(char const* operation, long long timeStamp, IAudioSource::eConsumptionType type)
        ZQ_REQUIRES(processorMutex_);
    /// Queues the first `heard` mapped time stamps with `type`, the rest as aborted.
    ResultCode queueConsumptions_(IAudioSource::eConsumptionType type, int heard = TimeStampMapper::kAllHeard)
        ZQ_REQUIRES(processorMutex_);
    ResultCode reportOldestConsumption_() ZQ_REQUIRES(processorMutex_);

    /// Stops at the first failure, and drops the rest.
    ResultCode reportConsumptions_() ZQ_REQUIRES(processorMutex_);

    /// Set by the construction. Afterwards the objects are changed only under `processorMutex_`.
    bool adaptOnConnect_ = false;
    QveCore core_{logModule_};
    std::unique_ptr<TimeStampMapper> timeStampMapper_;
    std::unique_ptr<ChunkBufferQueue> outputChunkBuffer_;
    std::unique_ptr<QveTcpDebugInterface> debugInterface_;

    eProcessingState processingState_ ZQ_GUARDED_BY(processorMutex_) = PS_IDLE;
    PassLoop::State passState_ ZQ_GUARDED_BY(processorMutex_);

    common::WaitCondition resetGate_;
    unsigned int resettingThread_ ZQ_GUARDED_BY(processorMutex_) = 0;
    bool announcedDuringReset_ ZQ_GUARDED_BY(processorMutex_) = false;

    /// From the input's disconnection to the next connection: a chunk fetched then could never be returned.
    bool inputLeft_ ZQ_GUARDED_BY(processorMutex_) = false;

    /// The input chunk in hand, and its samples per channel that are used. It stays while the output pool is empty.
    IAudioChunk const* pendingChunk_ ZQ_GUARDED_BY(processorMutex_) = nullptr;
    int pendingPosition_ ZQ_GUARDED_BY(processorMutex_) = 0;

    FrameAssembler assembler_ ZQ_GUARDED_BY(processorMutex_);
    Array<short> discardBuffer_ ZQ_GUARDED_BY(processorMutex_);

    /// Staged samples that were dropped. The mapper still holds them, so they are booked with the next frame.
    int droppedSamples_ ZQ_GUARDED_BY(processorMutex_) = 0;
    Array<long long> mappedTimeStamps_ ZQ_GUARDED_BY(processorMutex_);
    common::Queue<sConsumption> consumptions_ ZQ_GUARDED_BY(processorMutex_){kConsumptionBlockSize};
};

} // namespace velora::audio
