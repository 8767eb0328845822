/*
 * Puts a level meter between a test producer and a test consumer and compares the RMS values it
 * announces, one per channel, with values worked out by hand. The fixture is the meter's listener
 * and stores each announcement, so a test pushes samples and then reads the stored lists. Without
 * an interval a chunk is reported by itself; with one, frames are gathered across chunk borders
 * until the interval is full.
 */
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/Owned.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

class SignalAnalysis : public ManagerTest, private IAudioPropertyListener
{
protected:
    ResultCode create(std::vector<std::string> const& modules)
    {
        EXPECT_EQ(configure({chain("listen", {"in", "meter", "out"})}, modules), RC_OK);
        IAudioSignalAnalysis* created = nullptr;
        ResultCode const rc = IAudioSignalAnalysis::create("meter", this, created);
        meter.reset(created);
        return rc;
    }

    // The module has to be configured before the scenario is activated, and the producer needs the
    // format, which differs by test, so it is built in between. A failed assertion here leaves
    // only this helper, not the calling test.
    void listen(AudioFormat const& format, std::optional<int> interval = {})
    {
        std::vector<std::string> modules;
        if (interval)
            modules = {R"({"name": "meter", "type": "AudioSignalAnalysis", "rms_interval": )" +
                       std::to_string(*interval) + "}"};
        ASSERT_EQ(create(modules), RC_OK);
        in.emplace("in", format);
        ASSERT_EQ(manager().activateScenario("listen"), RC_OK);
    }

    mutable std::vector<std::vector<int>> reports;
    std::optional<TestProducer> in;
    Owned<IAudioSignalAnalysis> meter;
    TestConsumer out{"out"};

private:
    void announceRmsValues(Array<int> const& values) const override { reports.push_back(toVector(values)); }
};

TEST_F(SignalAnalysis, ReportsEachChannelOfEachChunkAndChangesNothing)
{
    listen(pcm(16000, 320, 2));
    Samples const chunk = concat(Samples(320, 1000), Samples(320, -32768));
    HeapProbe const heap;
    in->push(chunk);
    in->push({});
    meter->registerListener(nullptr);
    in->push(chunk);

    EXPECT_THAT(reports, ElementsAre(ElementsAre(1000, 32767)));
    EXPECT_THAT(log.warnings(), ElementsAre(" requestAudioChunk(): empty package found."));
    EXPECT_EQ(out.chunks().back().samples, chunk);
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_EQ(heap.allocations(), 0);
}

// At 16 frames per millisecond, 100 ms are 1600 frames. The first report joins 1000 frames of 100
// and 600 of 300, giving 175. The next starts with the 400 left over: the running mean is cut to
// 77 after 1400 frames, and 200 more frames make it 79.
TEST_F(SignalAnalysis, AnIntervalWeightsItsPiecesAcrossChunks)
{
    listen(pcm(16000, 1000), 100);
    in->push(Samples(1000, 100));
    EXPECT_THAT(reports, IsEmpty());
    in->push(concat(Samples(600, 300), Samples(400, 20)));
    in->push(Samples(1000, 100));
    in->push(Samples(1000, 100));
    EXPECT_THAT(reports, ElementsAre(ElementsAre((100 * 1000 + 300 * 600) / 1600),
                                     ElementsAre(((20 * 400 + 100 * 1000) / 1400 * 1400 + 100 * 200) / 1600)));
}

TEST_F(SignalAnalysis, APieceOfOneFrameAtTheEndOfAChunkCounts)
{
    listen(pcm(16000, 17), 1);
    in->push(Samples(17, 100));
    in->push(Samples(17, 300));
    EXPECT_THAT(reports, ElementsAre(ElementsAre(100), ElementsAre((100 + 300 * 15) / 16)));
    EXPECT_THAT(log.errors(), IsEmpty());
}

// 22050 Hz counts as 22 frames per millisecond, so 2200 frames fill the interval. The 2100 loud
// frames fall short and must be dropped on reactivation; carried over, they would give a first
// report near 28681.
TEST_F(SignalAnalysis, CountsWholeFramesPerMillisecondAndStartsAfreshOnConnection)
{
    listen(pcm(22050, 100), 100);
    in->pushAll(Samples(2100, 30000));
    manager().deActivateScenario("listen");
    manager().activateScenario("listen");
    in->pushAll(Samples(2200, 1000));
    EXPECT_THAT(reports, ElementsAre(ElementsAre(1000)));
}

// The interval holds 96000 frames, whose sum of 2,880,000,000 exceeds a signed 32-bit integer.
TEST_F(SignalAnalysis, LongAndLoudIntervalsDoNotOverflow)
{
    listen(pcm(48000, 4800), 2000);
    in->pushAll(Samples(96000, 30000));
    EXPECT_THAT(reports, ElementsAre(ElementsAre(30000)));
}

TEST_F(SignalAnalysis, TheLongestIntervalIsNeverReachedEarly)
{
    listen(pcm(48000, 480), INT_MAX);
    in->pushAll(Samples(4800, 30000));
    EXPECT_THAT(reports, IsEmpty());
}

TEST_F(SignalAnalysis, AChunkOfBytesGoesBackUpstream)
{
    listen({AudioFormat::SAMPLES_BYTES, 16000, 320, 1});
    in->push({});
    EXPECT_THAT(out.chunks(), IsEmpty());
    EXPECT_EQ(in->waiting() + in->outstanding(), 0);
}

TEST_F(SignalAnalysis, RefusesAConfigurationOfAnotherType)
{
    EXPECT_EQ(create({R"({"name": "meter", "type": "AudioSegmentationModule"})"}), RC_ERROR);
    EXPECT_FALSE(meter);
}

} // namespace
} // namespace velora::audio
