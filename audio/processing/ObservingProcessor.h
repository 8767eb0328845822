#pragma once

#include "audio/framework/GenericAudioProcessorImpl.h"

namespace velora::audio {

/// The base of the modules that only look at the chunks that are pulled through them. Each path takes any format.
class ObservingProcessor : public GenericAudioProcessorImpl
{
public:
    bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) override;
    ResultCode announceSourceConnected(int sinkIndex) override;
    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override;

protected:
    /// Path i joins the i-th sink and the i-th source.
    ResultCode initPaths_(char const* name, Array<String> const& sourceNames, Array<String> const& sinkNames);

    /// A source of this format has connected to the path. A failure refuses it.
    virtual ResultCode beginPath_(int path, AudioFormat const& format) ZQ_REQUIRES(processorMutex_) = 0;

    /// Sees each chunk of a path, in order. After a failure the chunk goes back upstream, and the request fails.
    virtual ResultCode observe_(int path, IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_) = 0;
};

} // namespace velora::audio
