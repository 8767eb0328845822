// An input and an output with no thread of their own, for the tests of how the manager keeps them.
#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioOutput.h"

#include <atomic>

namespace velora::test {

/// Long chunks keep an input wrapper's ring, which is measured in seconds, to a few allocations.
constexpr int kFrames = 16000;

/// Has one package, which it announces inside `startCapture`.
class Microphone : public audio::IAudioInput
{
public:
    common::ResultCode getAudioFormat(audio::IAudioFormat*& format) override
    {
        return audio::IAudioFormat::create(audio::ST_PCM_16BIT, 16000, kFrames, 1, format);
    }
    common::ResultCode open() override { return isOpen = true, common::RC_OK; }
    common::ResultCode close() override { return isOpen = false, common::RC_OK; }
    common::ResultCode startCapture() override { return audio::IAudioManager::getInstance()->announceNewData(this); }
    common::ResultCode stopCapture() override { return common::RC_OK; }
    common::ResultCode read(common::Array<short>& samples, long long& /*timeStamp*/) override
    {
        samples.resize(kFrames);
        return common::RC_OK;
    }

    std::atomic<bool> isOpen{false};
};

/// Keeps what is written until it is aborted.
class Speaker : public audio::IAudioOutput
{
public:
    common::ResultCode getAudioFormat(audio::IAudioFormat*& format) override
    {
        return audio::IAudioFormat::create(audio::ST_PCM_16BIT, 16000, kFrames, 1, format);
    }
    void getBufferCount(int& count) override { count = 2; }
    common::ResultCode open() override { return isOpen = true, common::RC_OK; }
    common::ResultCode close() override { return isOpen = false, common::RC_OK; }
    common::ResultCode write(common::Array<short> const& /*samples*/) override { return ++held, common::RC_OK; }
    common::ResultCode endOfData() override { return common::RC_OK; }
    common::ResultCode abort() override
    {
        for (int chunk = held.exchange(0); chunk > 0; --chunk)
            audio::IAudioManager::getInstance()->announceProcessedData(this, audio::kNoTimeStamp);
        return common::RC_OK;
    }

    std::atomic<bool> isOpen{false};
    std::atomic<int> held{0};
};

} // namespace velora::test
