#pragma once

#include "audio/api/IAudioInput.h"
#include "tests/support/TestEndpoint.h"

#include <deque>

namespace velora::test {

/// A host's input that delivers what the test feeds it, once a sink has started the capture.
///
///     TestInput mic("mic");                    // 16 kHz, 160 samples per package, mono
///     manager->activateScenario("record");
///     mic.feedAll(samples, 1000);
///     mic.end();
class TestInput final : public audio::IAudioInput, public TestEndpoint
{
public:
    /// Registers with the manager under `name`, and removes itself at the end. With an empty name it does neither.
    explicit TestInput(std::string name, int sampleRate = 16000, int samplesPerChannel = 160, int channelCount = 1);
    ~TestInput() override;

    /// Removes it from the manager ahead of its destruction.
    common::ResultCode remove();

    /// Announces one package, channel after channel.
    common::ResultCode feed(Samples samples, long long timeStamp = audio::kNoTimeStamp);

    /// Announces packages that lie one after the other; the last may be short. The time stamps, if `firstTimeStamp`
    /// is one, advance with the audio.
    void feedAll(Samples const& samples, long long firstTimeStamp = audio::kNoTimeStamp);

    /// Announces the end of the data.
    common::ResultCode end() const;

    common::ResultCode getAudioFormat(audio::IAudioFormat*& format) override { return createFormat_(format); }
    common::ResultCode open() override { return called_("open"); }
    common::ResultCode close() override { return called_("close"); }

    /// Forgets the packages that an earlier capture has left unread.
    common::ResultCode startCapture() override;
    common::ResultCode stopCapture() override { return called_("stopCapture"); }

    /// A read that fails uses its package up all the same.
    common::ResultCode read(common::Array<short>& samples, long long& timeStamp) override;

private:
    struct sPackage
    {
        Samples samples;
        long long timeStamp;
    };

    std::string registeredName_;
    std::deque<sPackage> packages_;
};

} // namespace velora::test
