/*
 * Plays chunks through an IAudioVolumeControl that sits between a test producer and a test
 * consumer, and checks the samples, the time stamps and who still holds which chunk. The fixture
 * creates the module, and play() then connects it. At full volume the samples pass unchanged; at a
 * lower level the consumer gets a scaled copy, while the original counts as outstanding at the
 * producer until that copy comes back or the connection is aborted.
 */
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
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

constexpr short kMin = -32768;

class VolumeControl : public ManagerTest
{
protected:
    VolumeControl()
    {
        IAudioVolumeControl* created = nullptr;
        EXPECT_EQ(IAudioVolumeControl::create("volume", created), RC_OK);
        volume.reset(created);
    }

    void play(AudioFormat const& format = pcm(16000, 320))
    {
        in.emplace("in", format);
        ASSERT_TRUE(run({chain("play", {"in", "volume", "out"})}));
    }

    // Relies on the push delivering its chunk before it returns; with a consumer that does not
    // fetch by itself, back() would be an older chunk.
    Samples heard(Samples const& chunk)
    {
        in->push(chunk);
        return out.chunks().back().samples;
    }

    // Destruction runs in reverse order: first the consumer, then the module, and last the
    // producer whose chunks the module may hold.
    std::optional<TestProducer> in;
    Owned<IAudioVolumeControl> volume;
    TestConsumer out{"out"};
};

TEST_F(VolumeControl, AtFullVolumeChangesNothingAndRefusesOtherLevels)
{
    play();
    EXPECT_EQ(volume->setVolume(101), RC_ERROR);
    EXPECT_EQ(volume->setVolume(-1), RC_ERROR);
    in->push(numbered(320, kMin), 40);

    EXPECT_EQ(out.samples(), numbered(320, kMin));
    EXPECT_THAT(in->consumptions(), ElementsAre(sConsumption{40}));
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(VolumeControl, RampsOverFifteenMillisecondsInAllChannelsAlike)
{
    play(pcm(16000, 320, 2));
    volume->setVolume(50);
    in->push(Samples(640, kMin), 7);

    // At 16 kHz, 15 ms are 240 frames, so the way from 32768 to 16384 takes steps of about 68.
    // From frame 241 on the level is constant.
    Samples const left = out.samples(0);
    EXPECT_THAT(slice(left, 0, 3), ElementsAre(-32767, -32699, -32631));
    EXPECT_EQ(left[240], -16384);
    EXPECT_THAT(slice(left, 241), Each(-16383));
    EXPECT_TRUE(std::is_sorted(left.begin(), left.end()));
    EXPECT_EQ(out.samples(1), left);
    EXPECT_THAT(out.timeStamps(), ElementsAre(7));
    EXPECT_THAT(heard({1000, -1000}), ElementsAre(499, -499));
}

TEST_F(VolumeControl, ArrivesExactlyWithChunksOfAnyLength)
{
    play();
    for (std::size_t const frames : {1, 80, 239, 240, 320}) {
        SCOPED_TRACE(frames);
        Samples const loud(frames, kMin);
        volume->setVolume(0);
        // A ramp has to end within its chunk, even one of a single frame, since the next chunk
        // must already have the new level throughout.
        heard(loud);
        EXPECT_THAT(heard(loud), Each(0));
        volume->setVolume(100);
        heard(loud);
        EXPECT_EQ(heard(loud), loud); // a scaled copy would hold -32767
    }
}

TEST_F(VolumeControl, HoldsEachOriginalUntilItsCopyComesBack)
{
    play();
    out.pace = TestConsumer::Holding;
    volume->setVolume(50);
    in->pushAll(numbered(25 * 320));
    EXPECT_EQ(in->outstanding(), 25);

    out.giveBack();
    EXPECT_EQ(in->outstanding(), 24);
    EXPECT_EQ(manager().deActivateScenario("play"), RC_OK);
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(VolumeControl, ACopyThatComesBackAfterAnAbortReturnsNothing)
{
    play();
    out.pace = TestConsumer::Holding;
    out.clings = true;
    volume->setVolume(50);
    in->pushAll(numbered(3 * 320));
    in->abort();
    EXPECT_TRUE(log.has("cleanUp_(): There are 3 chunks not returned by the sink"));
    EXPECT_EQ(in->outstanding(), 0);

    // The originals went back during the abort. The late copies must neither return them again nor
    // touch the chunk that is now queued, which counts as outstanding once it is fetched.
    in->queue(numbered(320));
    while (out.giveBack()) {
    }
    EXPECT_EQ(in->outstanding(), 0);
    out.fetch();
    EXPECT_EQ(in->outstanding(), 1);
}

TEST_F(VolumeControl, CopiesOutliveAChangeOfProducer)
{
    in.emplace("in", pcm(16000, 320));
    ASSERT_TRUE(run({chain("feed", {"in", "volume"}), chain("play", {"volume", "out"})}));
    out.pace = TestConsumer::Holding;
    out.clings = true;
    volume->setVolume(50);
    in->push(numbered(320));

    in.emplace("in", pcm(16000, 320));
    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    EXPECT_EQ(out.aborts, 1);
    // The held copy is still readable although the producer of its original is gone: 320 samples
    // at 16 kHz last 20 ms.
    EXPECT_EQ(out.chunks()[0].identity->getDuration(), 20);
    out.giveBack();
    EXPECT_EQ(in->outstanding(), 0);
}

TEST_F(VolumeControl, DestroyedWhilePlayingReturnsEveryChunk)
{
    play();
    out.pace = TestConsumer::Holding;
    volume->setVolume(10);
    in->pushAll(numbered(3 * 320));
    volume.reset();
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(VolumeControl, AllocatesNothingOnceWarm)
{
    play();
    volume->setVolume(50);
    heard(numbered(320));

    HeapProbe const heap;
    // The chunks shrink from 320 to 220 samples, so none is longer than the one that warmed up the
    // buffers.
    for (int level = 0; level <= 100; ++level) {
        volume->setVolume(level);
        in->push(numbered(320 - level));
    }
    EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(VolumeControl, AChunkThatCannotBeCopiedGoesBackUpstream)
{
    play();
    out.pace = TestConsumer::Manual;
    volume->setVolume(50);
    for (int chunk = 0; chunk < 11; ++chunk)
        in->queue(numbered(320));
    for (int chunk = 0; chunk < 10; ++chunk)
        out.fetch();

    // Ten copies are with the consumer, so the eleventh needs a larger queue, and that allocation
    // fails. Ten originals stay outstanding, not eleven.
    HeapProbe heap;
    heap.failAllocation(1);
    EXPECT_FALSE(out.fetch());
    EXPECT_TRUE(log.has("requestAudioChunk(): ChunkBufferQueue::enlargeBy() failed with result=RC_ERROR."));
    EXPECT_EQ(in->outstanding(), 10);
}

TEST_F(VolumeControl, NeedsAFreeAndValidName)
{
    for (char const* name : {"volume", "", "a:b", static_cast<char const*>(nullptr)}) {
        // Starting with a valid pointer shows that a failed create() overwrites it with null.
        IAudioVolumeControl* created = volume.get();
        EXPECT_EQ(IAudioVolumeControl::create(name, created), RC_ERROR);
        EXPECT_EQ(created, nullptr);
    }
    play();
}

} // namespace
} // namespace velora::audio
