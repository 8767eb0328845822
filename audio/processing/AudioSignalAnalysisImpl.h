#pragma once

#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/processing/ObservingProcessor.h"

#include <cstdint>

namespace velora::audio {

/// Reports the level of each channel while the stream is pulled through it. An interval may span chunks; its level is
/// the mean of the levels of its pieces, weighted by their lengths.
class AudioSignalAnalysisImpl final : public ObservingProcessor, public IAudioSignalAnalysis
{
public:
    static ResultCode create(char const* instanceName, IAudioPropertyListener const* listener,
                             IAudioSignalAnalysis*& analysis);

    AudioSignalAnalysisImpl(char const* instanceName, ResultCode& rc, IAudioPropertyListener const* listener);
    ~AudioSignalAnalysisImpl() override;

    ResultCode registerListener(IAudioPropertyListener const* listener) override;
    void destroy() override { delete this; }

private:
    ResultCode readConfig_(String const& instanceName);

    ResultCode beginPath_(int path, AudioFormat const& format) ZQ_REQUIRES(processorMutex_) override;
    ResultCode observe_(int path, IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_) override;

    /// Leaves the result in `levels_`, which is invalid after a failure.
    bool measure_(Array<short> const& samples, int channels, int first, int frames) ZQ_REQUIRES(processorMutex_);
    void accumulate_(Array<short> const& samples, int channels) ZQ_REQUIRES(processorMutex_);
    void addLevelsToAverages_(int frames) ZQ_REQUIRES(processorMutex_);
    void restartInterval_() ZQ_REQUIRES(processorMutex_);

    int rmsInterval_ = 0; ///< in milliseconds; 0 reports every chunk. Fixed by the constructor.

    IAudioPropertyListener const* listener_ ZQ_GUARDED_BY(processorMutex_);
    std::int64_t framesPerInterval_ ZQ_GUARDED_BY(processorMutex_) = 0;
    std::int64_t framesAccumulated_ ZQ_GUARDED_BY(processorMutex_) = 0;
    Array<int> averages_ ZQ_GUARDED_BY(processorMutex_);
    Array<int> levels_ ZQ_GUARDED_BY(processorMutex_); ///< of the latest piece; kept for its storage
};

} // namespace velora::audio
