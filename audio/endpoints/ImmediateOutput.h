#pragma once

#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioOutput.h"

namespace velora::audio {

/// What the file output and the buffer output share: they register themselves, need no device, and have finished with
/// each chunk when `write` returns.
class ImmediateOutput : public IAudioOutput
{
public:
    ResultCode getAudioFormat(IAudioFormat*& format) override;
    void getBufferCount(int& count) override { count = kBufferCount; }
    ResultCode open() override { return RC_OK; }
    ResultCode close() override { return RC_OK; }
    ResultCode abort() override { return RC_OK; }

protected:
    /// Last in the constructor, because the wrapper calls from then on. The wrapper also checks the format.
    ResultCode register_(char const* instanceName, int sampleRate, int samplesPerChannel, int channelCount);

    /// First in the destructor. It leaves the name alone if the registration failed, since another output may own it.
    void unregister_();

    /// Ends a `write`, with no lock held: announces the chunk if it was stored, and hands the result back.
    ResultCode finishWrite_(ResultCode stored);

    int channelCount_ = 0;

private:
    static constexpr int kBufferCount = 2;

    IAudioManager* manager_ = nullptr;
    String instanceName_;
    int sampleRate_ = 0;
    int samplesPerChannel_ = 0;
    bool registered_ = false;
};

} // namespace velora::audio
