#include "audio/processing/AudioStreamDistributorImpl.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kFrames = 512;
constexpr int kChannels = 3;

/// 200 ms in chunks of 32 ms, rounded up, and half as many again for a slave.
constexpr int kMasterChunks = 7;
constexpr int kSlaveChunks = 10;

/// The master is not the first output, and repeats and reorders channels. The slave takes them all.
constexpr char const* kOutputs = R"("buffer_length_ms": 200, "master_output": "m", "source_config": [
    {"name": "s"}, {"name": "m", "input_channel_assignment": ["3", "3", "1"]}])";

std::string distributor(std::string const& keys, std::string const& name = "split")
{
    return R"({"type": "AudioStreamDistributor", "input_channel_count": 3, "name": ")" + name + "\", " + keys + "}";
}

/// Each channel counts up from frame `first`, and lies 10000 above the one before it.
Samples planar(int frames, int first = 0)
{
    return concat(concat(numbered(frames, first), numbered(frames, first + 10000)), numbered(frames, first + 20000));
}

class Distributor : public ManagerTest
{
protected:
    void connect(AudioFormat const& format = pcm(16000, kFrames, kChannels))
    {
        in.emplace("in", format);
        ASSERT_TRUE(
            run({chain("feed", {"in", "split"}), scenario("use", {{"split:m", "master"}, {"split:s", "slave"}})},
                {distributor(kOutputs)}));
    }

    void start()
    {
        connect();
        ASSERT_EQ(slave.start(), RC_OK);
        ASSERT_EQ(master.start(), RC_OK);
    }

    void push(int chunks)
    {
        for (; chunks > 0; --chunks, pushed += kFrames)
            in->push(planar(kFrames, pushed), pushed);
    }

    std::optional<TestProducer> in;
    TestConsumer master{"master"};
    TestConsumer slave{"slave"};
    int pushed = 0;
};

TEST_F(Distributor, EachOutputGetsItsChannelsFromChunksOfAnyLength)
{
    start();
    for (int const frames : {kFrames, 100, 1, kFrames + 88}) {
        in->push(planar(frames, pushed), pushed);
        pushed += frames;
    }

    EXPECT_EQ(master.samples(0), numbered(pushed, 20000));
    EXPECT_EQ(master.samples(1), numbered(pushed, 20000));
    EXPECT_EQ(master.samples(2), numbered(pushed));
    for (int channel = 0; channel < kChannels; ++channel)
        EXPECT_EQ(slave.samples(channel), numbered(pushed, channel * 10000));
    EXPECT_THAT(master.timeStamps(), Each(kNoTimeStamp));
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, OnlyTheMasterStartsStopsAndReportsUpstream)
{
    connect();
    master.pace = slave.pace = TestConsumer::Holding;
    slave.start();
    EXPECT_EQ(in->starts, 0);
    master.start();
    EXPECT_EQ(in->starts, 1);

    push(1);
    slave.giveBack(11);
    master.giveBack(22);
    EXPECT_THAT(in->consumptions(), ElementsAre(sConsumption{22}));

    slave.stop();
    push(1);
    EXPECT_EQ(slave.closes, 1);
    EXPECT_EQ(slave.chunks().size(), 1U);
    EXPECT_EQ(in->stops, 0);
    master.stop();
    EXPECT_EQ(in->stops, 1);
}

TEST_F(Distributor, ASlowMasterHoldsTheInputAndTheCloseBack)
{
    start();
    master.pace = TestConsumer::Manual;
    push(kMasterChunks + 3);
    in->close();
    EXPECT_EQ(in->waiting(), 3);
    EXPECT_EQ(master.closes + slave.closes, 0);

    master.drain();
    EXPECT_EQ(master.samples(2), numbered(pushed));
    EXPECT_EQ(slave.samples(0), numbered(pushed));
    EXPECT_EQ(master.closes, 1);
    EXPECT_EQ(slave.closes, 1);
    EXPECT_FALSE(master.sink().requestIsActive());
}

TEST_F(Distributor, ASlowSlaveMissesWholeChunksAndIsToldOfEach)
{
    start();
    slave.pace = TestConsumer::Manual;
    push(kSlaveChunks + 2);
    slave.drain();
    push(1);
    slave.drain();

    EXPECT_EQ(slave.drops, 2);
    EXPECT_EQ(slave.samples(0), concat(numbered(kSlaveChunks * kFrames), numbered(kFrames, pushed - kFrames)));
    EXPECT_EQ(master.drops, 0);
    EXPECT_EQ(master.samples(2), numbered(pushed));
}

TEST_F(Distributor, AStreamThatGoesOnWhileItsEndIsBeingAnnouncedIsNotMissed)
{
    /// Brings a further stream, and its end, while the pass that closes the first one has let go of the mutex.
    struct Restarting : TestConsumer
    {
        using TestConsumer::TestConsumer;
        ~Restarting() override { leaveScenarios(); }

        ResultCode announceSourceClosed(int sinkIndex) override
        {
            if (closes++ == 0) {
                start();
                producer->push(planar(kFrames, kFrames));
                producer->close();
            }
            return checkInstanceAndSinkIndex(sinkIndex);
        }

        TestProducer* producer = nullptr;
    } consumer("consumer");
    consumer.producer = &in.emplace("in", pcm(16000, kFrames, kChannels));
    ASSERT_TRUE(run({chain("use", {"in", "split", "consumer"})}, {distributor(R"("source_config": {"name": "m"})")}));

    consumer.start();
    push(1);
    in->close();
    EXPECT_EQ(consumer.samples(0), numbered(2 * kFrames));
    EXPECT_EQ(consumer.closes, 2);
}

TEST_F(Distributor, AnAbortEmptiesEveryOutputAndReportsWhatTheMasterNeverSaw)
{
    start();
    master.pace = TestConsumer::Manual;
    slave.pace = TestConsumer::Holding;
    push(3);
    EXPECT_EQ(in->abort(), RC_OK);

    EXPECT_EQ(master.aborts, 1);
    EXPECT_EQ(slave.aborts, 1);
    EXPECT_EQ(in->consumptions(), std::vector(3, sConsumption{kNoTimeStamp, IAudioSource::CT_ABORTED}));
    EXPECT_FALSE(master.fetch());

    push(kMasterChunks);
    master.drain();
    EXPECT_EQ(master.samples(2), numbered(kMasterChunks * kFrames, 3 * kFrames));
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, TheOutputsFollowAnInputThatComesBackInAnotherFormat)
{
    start();
    master.pace = TestConsumer::Holding;
    push(2);
    ASSERT_EQ(manager().deActivateScenario("use"), RC_OK);
    ASSERT_EQ(manager().prepareScenarios(Array<String>::of({"use"})), RC_OK);
    ASSERT_EQ(manager().deActivateScenario("feed"), RC_OK);
    EXPECT_EQ(in->outstanding(), 0);

    in.emplace("in", pcm(48000, 960, kChannels));
    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    ASSERT_EQ(manager().activateScenario("use"), RC_OK);
    master.forget();
    master.start();
    in->push(planar(960));

    EXPECT_EQ(master.samples(2), numbered(960));
    EXPECT_EQ(master.chunks()[0].identity->getDuration(), 20);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, AllocatesNothingOnceWarm)
{
    start();
    push(2 * kSlaveChunks);

    HeapProbe const heap;
    push(100);
    EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(Distributor, RefusesOtherChannelCountsAndChunksUnderAMillisecond)
{
    TestProducer const stereo("stereo", pcm(16000, kFrames, 2));
    TestProducer const tiny("tiny", pcm(48000, 47, kChannels));
    ASSERT_EQ(
        configure({chain("stereo", {"stereo", "split"}), chain("tiny", {"tiny", "split"})}, {distributor(kOutputs)}),
        RC_OK);

    EXPECT_NE(manager().activateScenario("stereo"), RC_OK);
    EXPECT_TRUE(log.has("channel count doesn't match (incoming:2, configured:3)"));
    EXPECT_NE(manager().activateScenario("tiny"), RC_OK);
}

TEST_F(Distributor, CallsBeforeTheInputIsConnectedFail)
{
    ASSERT_EQ(configure({chain("feed", {"in", "split"})}, {distributor(kOutputs)}), RC_OK);
    ResultCode rc = RC_OK;
    AudioStreamDistributorImpl split("split", rc);
    ASSERT_EQ(rc, RC_OK);

    IAudioChunk const* chunk = nullptr;
    EXPECT_EQ(split.requestChunksAvailable(1), 0);
    EXPECT_EQ(split.requestAudioChunk(1, chunk), RC_ERROR);
    EXPECT_EQ(split.announceReturnedAudioChunk(1, chunk), RC_ERROR);
    EXPECT_EQ(split.requestStartGeneratingData(1), RC_ERROR);
    EXPECT_EQ(split.announceChunksAvailable(0), RC_ERROR);
    EXPECT_FALSE(split.requestIsActive(1));
}

TEST_F(Distributor, ExplainsABadConfiguration)
{
    auto const channel = [](std::string const& number) {
        return std::pair(R"("source_config": {"name": "a", "input_channel_assignment": ["1", ")" + number + "\"]}",
                         "object \"a\" contains invalid channel number \"" + number + "\".");
    };
    std::vector<std::pair<std::string, std::string>> const cases{
        channel("0"),
        channel("4"),
        channel("x"),
        {R"("source_config": {"name": "a:b"})", "contains invalid character \":\"."},
        {R"("source_config": [{"name": "a"}, {"name": "b"}])", "\"master_output\" is mandatory"},
        {R"("source_config": {"name": "a"}, "master_output": "b")", "\"b\" is not an used source name ."}};
    std::vector<std::string> modules;
    for (auto const& [keys, reason] : cases)
        modules.push_back(distributor(keys, std::to_string(modules.size())));
    ASSERT_EQ(configure({chain("feed", {"in", "split"})}, modules), RC_OK);

    for (std::size_t index = 0; index < cases.size(); ++index) {
        ResultCode rc = RC_OK;
        AudioStreamDistributorImpl const split(std::to_string(index).c_str(), rc);
        EXPECT_EQ(rc, RC_ERROR) << cases[index].first;
        EXPECT_TRUE(log.has(cases[index].second));
    }
}

} // namespace
} // namespace velora::audio
