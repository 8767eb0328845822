#include "audio/processing/AudioSegmentationModuleImpl.h"
#include "tests/support/EchoScene.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::AllOf;
using testing::Ge;
using testing::IsEmpty;
using testing::Le;
using testing::SizeIs;

constexpr int kRate = 16000;
constexpr int kFrames = 512;

/// With the defaults and chunks of 32 ms: 120 / 32 + 200 / 32 are held back, and 2120 ms of silence end a segment.
constexpr int kLeadInChunks = 9;
constexpr int kTrailingChunks = 67;

Samples quiet(int chunks)
{
    return noise(chunks * kFrames, 100);
}

Samples loud(int chunks)
{
    return noise(chunks * kFrames, 8000);
}

class Segmentation : public ManagerTest
{
protected:
    void listen(std::string const& keys = "")
    {
        ASSERT_TRUE(run({chain("feed", {"in", "segment"}), chain("listen", {"segment", "out"})},
                        {R"({"name": "segment", "type": "AudioSegmentationModule")" + keys + "}"}));
        ASSERT_EQ(out.start(), RC_OK);
    }

    TestProducer in{"in", pcm(kRate, kFrames)};
    TestConsumer out{"out"};
};

TEST_F(Segmentation, ASentenceInNoiseComesOutWholeWithItsLeadIn)
{
    Samples const sentence = speech("Navigate to the nearest petrol station, and avoid the motorway.", kRate);
    Samples const spoken = concat(concat(Samples(3 * kRate), sentence), Samples(4 * kRate));
    Samples const heard = mix(spoken, noise(spoken.size(), 300));
    auto const isAudible = [](short sample) { return std::abs(sample) > 300; };
    long long const firstMs = 1000LL * (std::find_if(spoken.begin(), spoken.end(), isAudible) - spoken.begin()) / kRate;
    long long const lastMs = 1000LL * (spoken.rend() - std::find_if(spoken.rbegin(), spoken.rend(), isAudible)) / kRate;

    listen();
    in.pushAll(heard);

    ASSERT_THAT(out.chunks(), testing::Not(IsEmpty()));
    long long const beginMs = out.timeStamps().front();
    long long const endMs = out.timeStamps().back();
    EXPECT_THAT(firstMs - beginMs, AllOf(Ge(100), Le(250)));
    EXPECT_THAT(endMs - lastMs, AllOf(Ge(1700), Le(2200)));
    EXPECT_EQ(out.samples(), slice(heard, beginMs * kRate / 1000, (endMs - beginMs) * kRate / 1000 + kFrames));

    EXPECT_EQ(in.stops, 1);
    EXPECT_GE(out.closes, 1);
    EXPECT_EQ(manager().deActivateScenario("listen"), RC_OK);
    EXPECT_EQ(manager().deActivateScenario("feed"), RC_OK);
    EXPECT_EQ(in.outstanding(), 0);
    EXPECT_THAT(in.consumptions(), SizeIs((heard.size() + kFrames - 1) / kFrames));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, EachStartDeliversOneSegmentAndTheProducerIsStoppedOnce)
{
    // The fourth loud chunk confirms the speech. The chunk that ends it is no longer part of it.
    Samples const turn = concat(concat(quiet(20), loud(10)), quiet(kTrailingChunks));
    Samples const segment = slice(turn, (20 + 3 - kLeadInChunks) * kFrames, turn.size() - 15 * kFrames);

    listen();
    for (int round = 1; round <= 2; ++round) {
        in.pushAll(turn);
        EXPECT_EQ(out.samples(), segment);
        EXPECT_EQ(out.closes, 2 * round); // at the segment's end, and when the producer is drained
        EXPECT_FALSE(out.sink().requestIsActive());

        out.forget();
        in.pushAll(loud(10));
        EXPECT_THAT(out.chunks(), IsEmpty());
        EXPECT_EQ(out.stop(), RC_OK);
        EXPECT_EQ(in.stops, round);
        EXPECT_EQ(out.start(), RC_OK);
    }
}

TEST_F(Segmentation, SilenceTimesOutAndOnlyTheLeadInIsHeldMeanwhile)
{
    listen(R"(, "max_silence": 1000)");
    in.pushAll(quiet(31));
    EXPECT_EQ(in.outstanding(), kLeadInChunks);
    EXPECT_EQ(in.consumptions(), std::vector(31 - kLeadInChunks, sConsumption{kNoTimeStamp}));
    EXPECT_EQ(out.closes, 0);

    in.pushAll(quiet(1));
    EXPECT_GE(out.closes, 1);
    EXPECT_EQ(in.stops, 1);
    EXPECT_THAT(out.chunks(), IsEmpty());
}

TEST_F(Segmentation, WhatArrivesWhileTheProducerIsBeingStoppedIsStillTakenUp)
{
    in.onStop = [&] {
        std::thread([&] {
            in.push(quiet(1));
            in.close();
        }).join();
    };
    listen(R"(, "max_silence": 1000)");
    in.pushAll(quiet(32));

    EXPECT_EQ(in.waiting(), 0);
    EXPECT_FALSE(out.sink().requestIsActive());
}

TEST_F(Segmentation, AProducerThatEndsInMidSpeechClosesTheStream)
{
    listen();
    in.pushAll(concat(quiet(5), concat(loud(5), {1234})));
    in.close();

    EXPECT_THAT(out.samples(), SizeIs(10 * kFrames + 1));
    EXPECT_EQ(out.closes, 1);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, EveryChunkGoesBackOnAnAbortAFailureAndADisconnection)
{
    listen();
    out.pace = TestConsumer::Manual;
    in.pushAll(quiet(5));
    EXPECT_EQ(in.abort(), RC_OK);
    EXPECT_EQ(out.aborts, 1);
    EXPECT_EQ(in.outstanding(), 0);

    EXPECT_EQ(in.push({}), RC_ERROR);
    EXPECT_TRUE(log.has("process(): empty chunk."));
    EXPECT_EQ(in.outstanding(), 0);

    // Two chunks are with the consumer, and the others wait for it, when the producer goes.
    in.pushAll(loud(6));
    out.fetch();
    out.fetch();
    EXPECT_EQ(in.outstanding(), 6);
    EXPECT_EQ(manager().deActivateScenario("feed"), RC_OK);
    EXPECT_EQ(in.outstanding(), 0);
    EXPECT_EQ(manager().deActivateScenario("listen"), RC_OK);
    EXPECT_EQ(in.outstanding(), 0);
}

TEST_F(Segmentation, NeedsAConfigurationAndOneChannel)
{
    TestProducer const stereo("stereo", pcm(kRate, kFrames, 2));
    ASSERT_EQ(configure({chain("feed", {"stereo", "segment"})},
                        {R"({"name": "segment", "type": "AudioSegmentationModule"})"}),
              RC_OK);
    EXPECT_NE(manager().activateScenario("feed"), RC_OK);
    EXPECT_TRUE(log.has("only 1 channel signals supported"));

    ResultCode rc = RC_OK;
    AudioSegmentationModuleImpl const unconfigured("other", rc);
    EXPECT_EQ(rc, RC_ERROR);
}

} // namespace
} // namespace velora::audio
