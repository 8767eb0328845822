// A stream whose time stamps cross the wrap of the 32-bit millisecond clock, through each module that carries time
// stamps to its consumer and the consumer's reports back to its producer.
#include "audio/stream/TimeStamps.h"
#include "tests/support/EchoScene.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::test {
namespace {

using namespace audio;

constexpr long long kTurn = 1LL << 32;

/// The stream starts 100 ms before the wrap, so that one input package and one report fall on 0 itself.
constexpr long long kStart = kTurn - 100;

/// From the end of a package's capture to the end of its play-out.
constexpr long long kLatency = 30;

std::string module(std::string const& name, std::string const& type, std::string const& keys = "")
{
    return R"({"name": ")" + name + R"(", "type": ")" + type + '"' + (keys.empty() ? "" : ", " + keys) + '}';
}

std::string const kTwoPaths = R"("sink_names": ["mic", "spk"], "source_names": ["mic", "spk"])";

/// Package `index` of a signal that the segmentation takes for speech, which it lets through, after a lead-in. At half
/// the sample rate, where the segmentation's high-pass leaves the level as it is.
Samples signal(int index, std::size_t frames)
{
    short const level = index < 2 ? 100 : 8000;
    Samples samples(frames, level);
    for (std::size_t sample = 1; sample < frames; sample += 2)
        samples[sample] = static_cast<short>(-level);
    return samples;
}

struct sRoute
{
    char const* name;
    std::vector<std::string> modules;                       ///< "module_config" objects
    std::vector<std::pair<std::string, std::string>> paths; ///< from "mic" to "out"
    AudioFormat input;
    int outputRate;
    long long slack; ///< ms by which a report may stray from its package's play-out, where stamps are estimated
};

void PrintTo(sRoute const& route, std::ostream* out)
{
    *out << route.name;
}

std::vector<sRoute> routes()
{
    return {
        {"converter",
         {module("src", "SampleRateConverter",
                 R"("filter_scope": "SRC_FILTER_SCOPE_RECOGNITION", "ring_buffer_size": 4, )" + formatJson(8000, 160))},
         {{"mic", "src"}, {"src", "out"}},
         pcm(16000, 160),
         8000,
         1},
        {"enhancement",
         {module("sse", "SpeechSignalEnhancement", R"("bsd_file": "engine.json")")},
         {{"mic", "sse"}, {"sse", "out"}},
         pcm(16000, 100),
         16000,
         1},
        {"reference channel",
         {module("ref", "AudioRefChannelModule", kTwoPaths)},
         {{"mic", "ref:mic"}, {"ref:mic", "out"}},
         pcm(22050, 441),
         22050,
         0},
        {"reference channel prompt",
         {module("ref", "AudioRefChannelModule", kTwoPaths)},
         {{"mic", "ref:spk"}, {"ref:spk", "out"}},
         pcm(22050, 441),
         22050,
         0},
        {"prompt sync",
         {module("sync", "PromptSyncedInputModule", kTwoPaths + R"(, "input_delay": 30)")},
         {{"mic", "sync:mic"}, {"sync:mic", "out"}},
         pcm(16000, 160),
         16000,
         0},
        {"prompt sync prompt",
         {module("sync", "PromptSyncedInputModule", kTwoPaths + R"(, "input_delay": 30)")},
         {{"mic", "sync:spk"}, {"sync:spk", "out"}},
         pcm(16000, 160),
         16000,
         0},
        {"distributor",
         {module("split", "AudioStreamDistributor",
                 R"("master_output": "master", "input_channel_count": 1,
                    "source_config": [{"name": "master", "input_channel_assignment": "1"}])")},
         {{"mic", "split"}, {"split:master", "out"}},
         pcm(16000, 160),
         16000,
         0},
        {"segmentation",
         {module("cut", "AudioSegmentationModule", R"("fast_adaption_length": 0)")},
         {{"mic", "cut"}, {"cut", "out"}},
         pcm(16000, 512),
         16000,
         0},
    };
}

class ClockWrap : public ManagerTest, public testing::WithParamInterface<sRoute>
{
protected:
    /// The time stamp of input package `index`: the capture time of its last frame.
    long long stampOf(int index) const
    {
        return moveTimeStamp(kStart, 1000LL * (index + 1) * input_.getSamplesPerChannel() / input_.getFrequency());
    }

    /// The consumer plays what it holds, one chunk after the other, and reports each at the end of its play-out.
    void play()
    {
        while (out_.held() > 0) {
            TestConsumer::sChunk const chunk = out_.chunks()[given_++];
            playedFrames_ += static_cast<long long>(chunk.samples.size()) / chunk.channels;
            out_.giveBack(moveTimeStamp(kStart, kLatency + 1000 * playedFrames_ / GetParam().outputRate));
        }
    }

    AudioFormat const input_ = GetParam().input;
    TestProducer mic_{"mic", input_};
    TestConsumer out_{"out", TestConsumer::Holding};
    std::size_t given_ = 0;
    long long playedFrames_ = 0;
};

TEST_P(ClockWrap, EveryPackageIsReportedOnceInOrderAndInStep)
{
    constexpr int kPackages = 20;
    folder.write("engine.json", engineSettings(R"("ref_in": 0, "frame_shift": 160)"));
    ASSERT_TRUE(run({scenario("wrap", GetParam().paths)}, GetParam().modules));
    ASSERT_EQ(out_.start(), RC_OK);

    mic_.active = true;
    for (int index = 0; index < kPackages; ++index) {
        mic_.push(signal(index, input_.getSamplesPerChannel()), stampOf(index));
        play();
    }
    mic_.close();
    play();

    std::vector<sConsumption> const reports = mic_.consumptions();
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(kPackages));
    for (int index = 0; index < kPackages; ++index) {
        SCOPED_TRACE(index);
        long long const report = reports[index].timeStamp;
        EXPECT_EQ(reports[index].type, IAudioSource::CT_CONSUMED);
        EXPECT_TRUE(report >= 0 && report < kTurn) << report;
        EXPECT_LE(std::abs(timeStampDistance(report, moveTimeStamp(stampOf(index), kLatency))), GetParam().slack)
            << report;
        if (index > 0) {
            EXPECT_GE(timeStampDistance(report, reports[index - 1].timeStamp), 0) << report;
        }
    }
    EXPECT_EQ(mic_.outstanding(), 0);
    EXPECT_THAT(log.errors(), testing::IsEmpty());
    EXPECT_THAT(log.warnings(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, ClockWrap, testing::ValuesIn(routes()), [](auto const& route) {
    std::string name = route.param.name;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
});

} // namespace
} // namespace velora::test
