#include "audio/processing/AudioStreamDistributorImpl.h"
#include "tests/audio/processing/speech/Support.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

/// With chunks of 20 ms the master has 5 and the slave 7.
std::string const kTwoOutputs = distributor(R"("input_channel_count": 2, "buffer_length_ms": 100, "master_output": "m",
    "source_config": [{"name": "s", "input_channel_assignment": ["2", "2", "1"]},
                      {"name": "m", "input_channel_assignment": "2"}])");

class Distributor : public ManagerTest
{
protected:
    void SetUp() override
    {
        in.emplace("in", pcm(1000, 20, 2));
        ASSERT_TRUE(run(
            {chain("feed", {"in", "split"}), chain("main", {"split:m", "master"}), chain("side", {"split:s", "slave"})},
            {kTwoOutputs}));
    }

    void start()
    {
        EXPECT_EQ(slave.start(), RC_OK);
        EXPECT_EQ(master.start(), RC_OK);
    }

    void push(int chunks)
    {
        for (int chunk = 0; chunk < chunks; ++chunk)
            in->push(numbered(40), 5);
    }

    void TearDown() override
    {
        EXPECT_EQ(in->outstanding(), 0);
        manager().deActivateScenario("side");
        manager().deActivateScenario("main");
    }

    std::optional<TestProducer> in;
    HookedConsumer master{"master"};
    HookedConsumer slave{"slave"};
};

TEST_F(Distributor, GivesEachOutputItsChannelsFromChunksOfAnyLength)
{
    start();
    for (int const frames : {20, 3, 27}) {
        in->push(numbered(2 * frames), 5);
        Samples const second = numbered(frames, frames);
        EXPECT_EQ(master.chunks().back().samples, second);
        EXPECT_EQ(slave.chunks().back().samples, concat(concat(second, second), numbered(frames)));
    }
    in->close();

    EXPECT_THAT(master.timeStamps(), Each(kNoTimeStamp));
    EXPECT_EQ(master.closes, 1);
    EXPECT_EQ(slave.closes, 1);
    EXPECT_FALSE(slave.sink().requestIsActive());
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, OnlyTheMasterIsHeardUpstream)
{
    master.pace = TestConsumer::Holding;
    slave.start();
    EXPECT_EQ(in->starts, 0);
    master.start();
    EXPECT_EQ(in->starts, 1);

    push(1);
    master.giveBack(77, IAudioSource::CT_ABORTED);
    EXPECT_THAT(in->consumptions(), ElementsAre(sConsumption{77, IAudioSource::CT_ABORTED}));

    slave.stop();
    slave.stop();
    EXPECT_EQ(slave.closes, 1);
    EXPECT_EQ(in->stops, 0);
    master.stop();
    EXPECT_EQ(in->stops, 1);
}

TEST_F(Distributor, ASlowSlaveMissesChunksAndARestartDropsItsBacklog)
{
    slave.pace = TestConsumer::Manual;
    start();
    push(10);
    EXPECT_EQ(master.chunks().size(), 10U);
    EXPECT_EQ(slave.drops, 3);

    slave.start();
    EXPECT_TRUE(log.has("sink connected to source 0 did not request 7 announced chunks, they were dumped."));
    EXPECT_FALSE(slave.fetch());
}

TEST_F(Distributor, ASlowMasterHoldsTheInputAndTheEndBack)
{
    master.pace = TestConsumer::Holding;
    start();
    push(8);
    in->close();
    EXPECT_EQ(in->waiting(), 3);
    EXPECT_EQ(slave.closes, 0);

    master.drain();
    EXPECT_EQ(slave.chunks().size(), 8U);
    EXPECT_EQ(master.closes, 1);
    EXPECT_EQ(slave.closes, 1);
}

TEST_F(Distributor, ASlaveThatStopsInsideAPassIsClosedAtItsEndAndNoTriggerIsLostThere)
{
    start();
    slave.onChunks = [&] {
        slave.stop();
        EXPECT_EQ(slave.closes, 0);
    };
    slave.onClose = [&] {
        std::thread([&] {
            push(1);
            in->close();
        }).join();
    };
    push(1);
    EXPECT_EQ(slave.closes, 1);
    EXPECT_EQ(master.chunks().size(), 2U);
    EXPECT_EQ(master.closes, 1);
}

TEST_F(Distributor, AnAbortReportsWhatTheMasterNeverSawAndPostponesNewData)
{
    master.pace = TestConsumer::Manual;
    start();
    push(3);
    master.onAbort = [&] {
        EXPECT_EQ(in->source().requestAbortProcessing(), RC_OK);
        push(1);
        EXPECT_EQ(in->waiting(), 1);
    };
    EXPECT_EQ(in->abort(), RC_OK);

    EXPECT_EQ(in->consumptions(), std::vector(3, sConsumption{kNoTimeStamp, IAudioSource::CT_ABORTED}));
    EXPECT_EQ(master.aborts, 1);
    EXPECT_EQ(slave.aborts, 1);
    EXPECT_EQ(master.sink().requestChunksAvailable(), 1);
    EXPECT_TRUE(master.sink().requestIsActive());
}

TEST_F(Distributor, ChunksThatAreKeptThroughAbortsStayIntactAndCostNoRoom)
{
    master.pace = TestConsumer::Holding;
    master.clings = true;
    start();
    in->push(numbered(40, 100));
    in->abort();
    EXPECT_TRUE(log.has("There are 1 chunks not returned by sink 1, dumping those."));
    for (int round = 0; round < 8; ++round) {
        push(5);
        EXPECT_EQ(in->waiting(), 0);
        in->abort();
    }

    Array<short> samples;
    master.chunks()[0].identity->getAudioData(samples);
    EXPECT_EQ(toVector(samples), numbered(20, 120));
    EXPECT_EQ(master.sink().announceReturnAudioChunk(master.chunks()[0].identity), RC_OK);
    EXPECT_EQ(master.sink().announceReturnAudioChunk(master.chunks().back().identity), RC_ERROR);
    EXPECT_TRUE(log.has("announceReturnedAudioChunk(): chunk state violation, for chunk ID 4."));
}

TEST_F(Distributor, OneConsumerLeavingDoesNotDisturbTheOther)
{
    slave.pace = TestConsumer::Holding;
    start();
    push(1);
    ASSERT_EQ(manager().deActivateScenario("main"), RC_OK);
    push(6);
    slave.drain();
    EXPECT_EQ(slave.chunks().size(), 7U);

    ASSERT_EQ(manager().activateScenario("main"), RC_OK);
    ASSERT_EQ(manager().deActivateScenario("side"), RC_OK);
    push(10);
    EXPECT_EQ(master.chunks().size(), 11U);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, SizesItsPoolsForEachNewFormat)
{
    master.pace = TestConsumer::Holding;
    start();
    push(1);

    log.setLevel(common::logging::LL_INFO);
    in.emplace("in", pcm(22050, 256, 2));
    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    EXPECT_TRUE(log.has("initOnConnect(): using 10 buffers."));
    EXPECT_TRUE(log.has("announceSourceConnected(): [index=0] <- (rc=RC_OK)"));
    EXPECT_EQ(master.chunks()[0].identity->getDuration(), 20);
    AudioFormat format;
    slave.sink().requestGeneratedAudioFormat(format);
    EXPECT_EQ(format, pcm(22050, 256, 3));

    in.emplace("in", pcm(22050, 256, 2));
    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    EXPECT_EQ(log.count("buffer already prepared"), 2);

    for (AudioFormat const& refused : {pcm(16000, 15, 2), pcm(16000, 160, 1)}) {
        in.emplace("in", refused);
        EXPECT_EQ(manager().activateScenario("feed"), RC_ERROR);
    }
    EXPECT_TRUE(log.has("channel count doesn't match (incoming:1, configured:2) "));
}

TEST_F(Distributor, AllocatesNothingPerChunk)
{
    start();
    push(1);
    HeapProbe const heap;
    for (int chunk = 0; chunk < 100; ++chunk)
        in->push(numbered(40 - chunk % 3 * 2));
    EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(Distributor, AChunkThatCannotBeCopiedDoesNotHoldUpTheEnd)
{
    start();
    in->queue(numbered(400));
    in->queue(numbered(40));
    HeapProbe heap;
    heap.failAllocation(1);
    in->close();
    EXPECT_TRUE(log.has("process(): internal error when handling chunk for sink 0."));
    EXPECT_EQ(master.samples(), numbered(20, 20));
    EXPECT_EQ(master.closes, 1);
}

using DistributorSetup = ManagerTest;

TEST_F(DistributorSetup, RefusesBadConfigurations)
{
    std::pair<std::string, std::string> const cases[] = {
        {R"([{"name": "a"}, {"name": "b"}])", R"("master_output" is mandatory)"},
        {R"({"name": "a"}, "master_output": "b")", R"("master_output" = "b" is not an used source name .)"},
        {R"({"name": "a:b"})", R"(contains invalid character ":".)"},
        {R"({"name": "a", "input_channel_assignment": "0"})", R"("a" contains invalid channel number "0".)"},
        {R"({"name": "a", "input_channel_assignment": ["1", "5"]})", R"(invalid channel number "5".)"},
        {R"({"name": "a", "input_channel_assignment": "x"})", R"(invalid channel number "x".)"},
    };
    for (auto const& [outputs, error] : cases) {
        ASSERT_EQ(configure({chain("s", {"split", "out"})},
                            {distributor(R"("input_channel_count": 4, "source_config": )" + outputs)}),
                  RC_OK);
        ResultCode rc = RC_OK;
        AudioStreamDistributorImpl const module("split", rc);
        EXPECT_EQ(rc, RC_ERROR);
        EXPECT_TRUE(log.has(error));
        IAudioManager::deleteInstance();
    }
}

TEST_F(DistributorSetup, FailsCleanlyUntilItsInputConnectsAndThenPassesAllChannels)
{
    TestProducer in("in", pcm(1000, 20, 2));
    TestConsumer out("out");
    ASSERT_EQ(configure({chain("s", {"in", "split", "out"})},
                        {distributor(R"("input_channel_count": 2, "source_config": {"name": "all"})")}),
              RC_OK);
    ResultCode rc = RC_OK;
    AudioStreamDistributorImpl module("split", rc);
    AudioChunkImpl const stranger;
    IAudioChunk const* chunk = nullptr;
    EXPECT_EQ(module.requestStartGeneratingData(0), RC_ERROR);
    EXPECT_EQ(module.requestChunksAvailable(0), 0);
    EXPECT_EQ(module.requestAudioChunk(0, chunk), RC_ERROR);
    EXPECT_EQ(module.announceReturnedAudioChunk(0, &stranger), RC_ERROR);
    EXPECT_EQ(module.announceChunksAvailable(0), RC_ERROR);
    EXPECT_EQ(module.announceSinkDisconnected(0), RC_ERROR);
    EXPECT_EQ(module.requestAbortProcessing(0), RC_OK);

    ASSERT_EQ(manager().activateScenario("s"), RC_OK);
    out.start();
    in.push(numbered(40));
    EXPECT_EQ(out.chunks().at(0).samples, numbered(40));
}

} // namespace
} // namespace velora::audio
