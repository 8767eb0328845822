#include "audio/processing/ObservingProcessor.h"

namespace velora::audio {

using common::ScopedLock;
using common::ScopedUnlock;

ResultCode ObservingProcessor::initPaths_(char const* name, Array<String> const& sourceNames,
                                          Array<String> const& sinkNames)
{
    Array<AudioFormat> formats(sourceNames.count());
    for (int path = 0; path < formats.count(); ++path)
        formats.set(path, AudioFormat::placeholder());
    return initAudioProcessor(name, sourceNames, sinkNames, formats, formats);
}

bool ObservingProcessor::requestAudioFormatSupported(int sinkIndex, AudioFormat const& /*format*/)
{
    return checkInstanceAndSinkIndex(sinkIndex) == RC_OK;
}

ResultCode ObservingProcessor::announceSourceConnected(int sinkIndex)
{
    if (checkInstanceAndSinkIndex(sinkIndex) != RC_OK)
        return RC_ERROR;
    AudioFormat format;
    if (ResultCode const rc = sink_(sinkIndex).requestGeneratedAudioFormat(format); rc != RC_OK || !format.isValid())
        return rc;
    setPathFormat_(sinkIndex, format);

    ScopedLock const lock(processorMutex_);
    return beginPath_(sinkIndex, format);
}

ResultCode ObservingProcessor::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    // Fetched without our mutex, since one path may lie upstream of another. The source end keeps a path in order.
    chunk = nullptr;
    AudioSinkImpl* const sink = sinkAcross_(__func__, sourceIndex);
    if (sink == nullptr)
        return RC_ERROR;
    AudioSinkImpl::ReturnUnderWay const returning(*sink);
    if (ResultCode const rc = sink->requestAudioChunk(chunk); rc != RC_OK || chunk == nullptr)
        return rc;

    ScopedLock const lock(processorMutex_);
    ResultCode const rc = observe_(sourceIndex, *chunk);
    if (rc != RC_OK) {
        ScopedUnlock const unlock(processorMutex_);
        sink->announceReturnAudioChunk(std::exchange(chunk, nullptr));
    }
    return rc;
}

} // namespace velora::audio
