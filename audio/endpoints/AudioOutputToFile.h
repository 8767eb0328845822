#pragma once

#include "audio/endpoints/ImmediateOutput.h"
#include "common/files/File.h"
#include "common/threads/Mutex.h"

namespace velora::audio {

/// Writes a stream to a file as headerless, interleaved samples. The file is created by the stream's first chunk and
/// closed at its end, so each stream replaces the one before. A write succeeds, and its chunk is announced, only once
/// the system has all of its bytes; of one that fails, none stay. Failures show in the results, which the wrapper logs.
class AudioOutputToFile final : public ImmediateOutput
{
public:
    AudioOutputToFile(char const* instanceName, char const* fileName, ResultCode& result, int sampleRate,
                      int samplesPerChannel, int channelCount);

    /// From the module configuration of that name.
    AudioOutputToFile(char const* instanceName, ResultCode& result);
    ~AudioOutputToFile() override { unregister_(); }

    ResultCode write(Array<short> const& samples) override { return finishWrite_(store_(samples)); }

    /// Fails when the system reports an error as the file is closed.
    ResultCode endOfData() override;

private:
    ResultCode configure_(char const* instanceName);
    ResultCode init_(char const* instanceName, String const& fileName, int sampleRate, int samplesPerChannel,
                     int channelCount);
    ResultCode store_(Array<short> const& samples);
    ResultCode openUnbuffered_() ZQ_REQUIRES(fileMutex_);

    String fileName_;
    common::Mutex fileMutex_;
    common::File file_ ZQ_GUARDED_BY(fileMutex_);
    Array<short> interleaved_ ZQ_GUARDED_BY(fileMutex_);
};

} // namespace velora::audio
