#include "audio/processing/AudioSegmentationModuleImpl.h"
#include "tests/audio/processing/speech/Support.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::IsEmpty;

constexpr std::size_t kChunk = 512; // 32 ms

Samples quiet(std::size_t chunks)
{
    return noise(chunks * kChunk, 100);
}

Samples loud(std::size_t chunks)
{
    return noise(chunks * kChunk, 10000, 2);
}

class Segmentation : public ManagerTest
{
protected:
    void listen(std::string const& keys = "")
    {
        ASSERT_TRUE(run({chain("feed", {"in", "cut"}), chain("listen", {"cut", "out"})}, {segmentation(keys)}));
        ASSERT_EQ(out.start(), RC_OK);
    }

    void TearDown() override
    {
        manager().deActivateScenario("listen");
        manager().deActivateScenario("feed");
        EXPECT_EQ(in.outstanding(), 0);
    }

    TestProducer in{"in", pcm(16000, kChunk)};
    HookedConsumer out{"out"};
};

TEST_F(Segmentation, HandsOnTheLeadInTheSpeechAndTheTrailingSilence)
{
    log.setLevel(common::logging::LL_INFO);
    listen();
    EXPECT_TRUE(log.has("this module gathers 320ms of audio data (11 chunks)"));
    Samples const signal = concat(concat(quiet(20), loud(4)), quiet(67));
    in.pushAll(slice(signal, 0, 23 * kChunk));
    EXPECT_EQ(in.outstanding(), 9);
    EXPECT_EQ(in.consumptions(), std::vector(14, sConsumption{kNoTimeStamp}));
    EXPECT_EQ(out.announcements, 0);

    in.push(slice(signal, 23 * kChunk, kChunk));
    EXPECT_EQ(out.announcements, 10);
    EXPECT_TRUE(log.has("speech found after 640ms. (total audio time: 768ms, length of speech signal: 128ms)"));

    in.pushAll(slice(signal, 24 * kChunk));
    EXPECT_TRUE(log.has("speech reverted after 2912ms"));
    EXPECT_EQ(out.samples(), slice(signal, 14 * kChunk, 76 * kChunk));
    EXPECT_EQ(in.stops, 1);
    EXPECT_EQ(out.closes, 2);
    EXPECT_FALSE(out.sink().requestIsActive());
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, AfterATimeOutIgnoresTheInputUntilTheConsumerHasStopped)
{
    log.setLevel(common::logging::LL_INFO);
    listen(R"(, "max_silence": 1000)");
    in.pushAll(concat(quiet(32), loud(6)));
    EXPECT_TRUE(log.has("speech timeout occurred after 1024ms"));
    EXPECT_EQ(log.count("returning new chunk silently"), 2);
    EXPECT_THAT(out.chunks(), IsEmpty());

    EXPECT_EQ(out.stop(), RC_OK);
    EXPECT_EQ(in.stops, 1);
    out.start();
    in.pushAll(concat(quiet(31), loud(4)));
    EXPECT_EQ(out.chunks().size(), 10U);
    out.stop();
    EXPECT_EQ(in.stops, 2);
}

TEST_F(Segmentation, ATriggerDuringTheLastCloseIsNotLost)
{
    listen();
    out.onClose = [&] {
        std::thread([&] {
            out.start();
            in.pushAll(concat(quiet(5), loud(4)));
            in.close();
        }).join();
    };
    in.close();
    EXPECT_EQ(out.chunks().size(), 9U);
    EXPECT_EQ(out.closes, 2);
}

TEST_F(Segmentation, AProducerThatIsStillStartingHasNotEnded)
{
    in.onStart = [&] {
        in.close();
        EXPECT_EQ(out.closes, 0);
        in.active = in.starts == 1;
    };
    listen();
    EXPECT_EQ(out.closes, 0);
    out.start();
    EXPECT_EQ(out.closes, 1);
}

TEST_F(Segmentation, AnEmptyChunkGoesBackAndASingleSampleIsNoError)
{
    listen();
    EXPECT_EQ(in.push({7}), RC_OK);
    EXPECT_THAT(log.errors(), IsEmpty());
    EXPECT_EQ(in.push({}), RC_ERROR);
    EXPECT_TRUE(log.has("process(): empty chunk."));
    EXPECT_EQ(in.outstanding(), 1);
}

TEST_F(Segmentation, AnAbortReturnsTheQueuedChunksAndTheSpeechGoesOn)
{
    out.pace = TestConsumer::Manual;
    listen();
    in.pushAll(quiet(3));
    in.abort();
    EXPECT_EQ(in.outstanding(), 0);

    in.pushAll(concat(quiet(2), loud(4)));
    out.fetch();
    out.onAbort = [&] {
        EXPECT_EQ(in.source().requestAbortProcessing(), RC_OK);
        in.push(loud(1));
    };
    EXPECT_EQ(in.abort(), RC_OK);
    EXPECT_EQ(out.aborts, 2);
    EXPECT_EQ(in.consumptions(), std::vector(9, sConsumption{kNoTimeStamp, IAudioSource::CT_ABORTED}));
    EXPECT_EQ(out.sink().requestChunksAvailable(), 1);
}

TEST_F(Segmentation, WhatTheConsumerHoldsGoesBackOnceWhicheverSideLeaves)
{
    out.pace = TestConsumer::Holding;
    out.clings = true;
    listen();
    in.pushAll(concat(quiet(5), loud(4)));
    out.giveBack();
    EXPECT_EQ(out.sink().announceReturnAudioChunk(out.chunks()[0].identity), RC_ERROR);
    EXPECT_TRUE(log.has("chunk state violation, for chunk ID"));

    log.clear();
    ASSERT_EQ(manager().deActivateScenario("feed"), RC_OK);
    EXPECT_EQ(in.outstanding(), 0);
    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    out.drain();

    out.start();
    in.pushAll(concat(quiet(5), loud(4)));
    EXPECT_EQ(in.outstanding(), 9);
    ASSERT_EQ(manager().deActivateScenario("listen"), RC_OK);
    EXPECT_EQ(in.outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, TheLongestLeadInKeepsEverything)
{
    listen(R"(, "jump_back_time": 2147483647)");
    Samples const signal = concat(quiet(300), loud(4));
    in.pushAll(signal);
    EXPECT_EQ(out.samples(), signal);
}

TEST_F(Segmentation, NeedsItsConfigurationAndOneChannel)
{
    TestProducer const stereo("stereo", pcm(16000, kChunk, 2));
    EXPECT_FALSE(run({chain("feed", {"stereo", "cut"})}, {segmentation()}));
    EXPECT_TRUE(log.has("only 1 channel signals supported - use a distributor instance"));

    for (char const* name : {"unknown", "", static_cast<char const*>(nullptr)}) {
        ResultCode rc = RC_OK;
        AudioSegmentationModuleImpl const module(name, rc);
        EXPECT_EQ(rc, RC_ERROR);
    }
}

} // namespace
} // namespace velora::audio
