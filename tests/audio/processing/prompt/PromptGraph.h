#pragma once

#include "audio/framework/GenericAudioProcessorImpl.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::test {

/// The configuration of a module whose two paths are called "mic" and "spk".
inline std::string twoPathModule(std::string const& name, std::string const& type, std::string const& keys = "")
{
    return R"({"name": ")" + name + R"(", "type": ")" + type +
           R"(", "sink_names": ["mic", "spk"], "source_names": ["mic", "spk"])" + (keys.empty() ? "" : ", " + keys) +
           '}';
}

/// A scenario "talk": `microphone` to "client" and "prompt" to `player`, both through `module`.
inline std::string talkThrough(std::string const& module, std::string const& microphone = "mic",
                               std::string const& player = "player")
{
    return scenario("talk", {{microphone, module + ":mic"},
                             {"prompt", module + ":spk"},
                             {module + ":mic", "client"},
                             {module + ":spk", player}});
}

/// Passes everything through, and lets a test see when another thread's announcement has been dealt with.
class Tap final : public audio::GenericAudioProcessorImpl
{
public:
    Tap(char const* name, audio::AudioFormat const& format)
    {
        auto const names = common::Array<common::String>::of({name});
        auto const formats = common::Array<audio::AudioFormat>::of({format});
        EXPECT_EQ(initAudioProcessor(name, names, names, formats, formats), common::RC_OK);
    }

    ~Tap() override { leaveScenarios(); }

    common::ResultCode announceChunksAvailable(int sinkIndex) override
    {
        common::ResultCode const rc = GenericAudioProcessorImpl::announceChunksAvailable(sinkIndex);
        ++announcements;
        return rc;
    }

    std::atomic<int> announcements{0};
};

} // namespace velora::test
