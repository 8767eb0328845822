// Both wrappers together, with their threads running free.
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestInput.h"
#include "tests/support/TestOutput.h"
#include "tests/support/TestProducer.h"

namespace velora::test {
namespace {

using namespace audio;
using testing::IsEmpty;

// At the 16000 Hz used here one chunk lasts 10 ms.
constexpr int kChunk = 160;
// The buffer time of 40 ms makes a ring of only 4 chunks of 10 ms, so even short streams have to
// go round it several times.
constexpr char const* kSmallRing = R"({"name": "mic", "type": "AudioInputWrapper", "iw_buffer_time": 40})";

/// Repeats an action on a thread of its own for as long as it exists.
class Repeater
{
public:
    // The thread starts inside the constructor and keeps using `this` and whatever the action
    // refers to. A Repeater therefore has to be declared after the objects its action touches, so
    // that it is destroyed, and its thread joined, before they are.
    explicit Repeater(std::function<void()> const& action)
        : thread_([this, action] {
              while (!done_) {
                  action();
                  std::this_thread::yield();
              }
          })
    {}

    // The flag has to be set before the join, or the loop would never end. The join also waits for
    // an action that is still running, so an action must not block for good.
    ~Repeater()
    {
        done_ = true;
        thread_.join();
    }

private:
    // Declared before `thread_` because members are initialised in order of declaration, and the
    // new thread reads the flag at once.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

/// The parameter says whether the output announces from a thread of its own, or from inside `write`.
class InputToOutput : public ManagerTest, public testing::WithParamInterface<bool>
{
protected:
    // The result can be returned by value only because it is constructed directly in the caller's
    // variable; the atomic and the captured `this` would not survive a move.
    static Repeater playerOf(TestOutput& speaker)
    {
        speaker.holdChunks(GetParam());
        return Repeater([&speaker] { speaker.tryPlay(); });
    }
};

INSTANTIATE_TEST_SUITE_P(, InputToOutput, testing::Bool());

// The signal of 500 * 160 + 7 = 80007 samples ends in a package of just 7, so the short last chunk
// is covered as well.
TEST_P(InputToOutput, AStreamLongerThanTheRingArrivesWholeWithoutAnAllocation)
{
    ASSERT_EQ(configure({chain("loop", {"mic", "speaker"})}, {kSmallRing}), RC_OK);
    TestInput mic("mic");
    TestOutput speaker("speaker", 16000, kChunk, 1, 4);
    Repeater const player = playerOf(speaker);
    ASSERT_EQ(manager().activateScenario("loop"), RC_OK);
    log.setLevel(common::logging::LL_ERROR);

    // Built ahead of the probe, since filling the vector allocates memory itself.
    Samples const signal = numbered(500 * kChunk + 7);
    {
        HeapProbe const probe;
        mic.feedAll(signal);
        mic.end();
        ASSERT_TRUE(speaker.waitFor("endOfData"));
        EXPECT_EQ(probe.allocations(), 0);
    }
    // Compared through a plain bool, because EXPECT_EQ would print both long vectors on a
    // mismatch.
    EXPECT_TRUE(speaker.samples() == signal);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_P(InputToOutput, AbortsAndDisconnectionsInMidStreamLoseNoChunk)
{
    TestProducer prompt("prompt", pcm(16000, kChunk));
    TestOutput speaker("speaker", 16000, kChunk, 1, 3);
    ASSERT_EQ(configure({chain("play", {"prompt", "speaker"})}), RC_OK);
    Repeater const player = playerOf(speaker);
    // Keeps a few chunks waiting at all times, and announces them only while the source is
    // connected, because rounds disconnect it again and again.
    Repeater const producer([&] {
        if (prompt.waiting() < 4)
            prompt.queue(numbered(kChunk));
        if (prompt.source().requestIsConnected())
            prompt.source().announceChunksAvailable();
    });

    for (int round = 0; round < 30; ++round) {
        ASSERT_EQ(manager().activateScenario("play"), RC_OK);
        // Two writes beyond the present count prove that the stream is flowing in this round,
        // whatever earlier rounds wrote.
        ASSERT_TRUE(speaker.waitFor("write", speaker.count("write") + 2));
        std::thread aborter([&] { prompt.abort(); });
        // In even rounds playing has to go on after the abort was launched; in odd rounds the
        // abort may overlap the disconnection itself.
        if (round % 2 == 0) {
            EXPECT_TRUE(speaker.waitFor("write", speaker.count("write") + 2));
        }
        EXPECT_EQ(manager().deActivateScenario("play"), RC_OK);
        // Once the deactivation has returned, no chunk may still be on its way, even though the
        // abort may not have finished. Both counts below run over all rounds, so a chunk lost or
        // reported twice would show.
        EXPECT_EQ(prompt.outstanding(), 0);
        EXPECT_EQ(speaker.calls().back(), "close");
        EXPECT_EQ(static_cast<int>(prompt.consumptions().size()), speaker.count("write"));
        aborter.join();
    }
}

using Wrappers = ManagerTest;

TEST_F(Wrappers, StartsAndStopsThatRaceWithDisconnectionNeverReachAClosedInput)
{
    ASSERT_EQ(configure({chain("record", {"mic", "sink"})}, {kSmallRing}), RC_OK);
    log.setLevel(common::logging::LL_NONE);
    TestInput mic("mic");
    TestConsumer sink("sink", TestConsumer::Manual);
    {
        // The inner scope joins the three threads before the recorded calls are examined.
        Repeater const starter([&] { sink.start(); });
        Repeater const stopper([&] { sink.stop(); });
        Repeater const announcer([&] { manager().announceNewData(&mic); });
        for (int round = 0; round < 30; ++round) {
            ASSERT_EQ(manager().activateScenario("record"), RC_OK);
            ASSERT_TRUE(mic.waitFor("startCapture", mic.count("startCapture") + 1));
            ASSERT_EQ(manager().deActivateScenario("record"), RC_OK);
        }
    }

    // Starting from "close" makes "open" the one acceptable first call. The equality works both
    // ways: "open" has to follow "close", and nothing else may.
    std::string previous = "close";
    for (std::string const& call : mic.calls()) {
        ASSERT_EQ(previous == "close", call == "open") << call << " after " << previous;
        ASSERT_TRUE(previous != "startCapture" || call == "stopCapture") << call << " during a capture";
        previous = call;
    }
    EXPECT_EQ(previous, "close");
}

TEST_F(Wrappers, ASlowOpenHoldsNoOtherStreamUp)
{
    ASSERT_EQ(configure({chain("loop", {"mic", "speaker"}), chain("record", {"slow", "sink"})}, {kSmallRing}), RC_OK);
    TestInput mic("mic");
    TestOutput speaker("speaker");
    TestInput slow("slow");
    TestConsumer const sink("sink");
    ASSERT_EQ(manager().activateScenario("loop"), RC_OK);

    // The other stream has to run to its end while the open call is still in progress. If the
    // wrappers or the manager held a common lock across that call, the wait would fail.
    slow.during("open", [&] {
        mic.feedAll(numbered(10 * kChunk));
        mic.end();
        EXPECT_TRUE(speaker.waitFor("endOfData"));
    });
    ASSERT_EQ(manager().activateScenario("record"), RC_OK);
    EXPECT_EQ(speaker.samples(), numbered(10 * kChunk));
}

TEST_F(Wrappers, AnyAllocationMayFail)
{
    log.setLevel(common::logging::LL_NONE);
    // A setup that fails is accepted only if the probe really made an allocation fail. The
    // endpoints are added by hand so that each result can be checked, and removed before they go
    // out of scope.
    failEachAllocation([this](HeapProbe& probe) {
        TestInput mic("");
        TestOutput speaker("");
        if (configure({chain("loop", {"mic", "speaker"})}, {kSmallRing}) == RC_OK) {
            bool const playing = manager().addAudioInput("mic", &mic) == RC_OK &&
                                 manager().addAudioOutput("speaker", &speaker) == RC_OK &&
                                 manager().activateScenario("loop") == RC_OK;
            EXPECT_TRUE(playing || probe.hasFailed());
            if (playing) {
                mic.feedAll(numbered(6 * kChunk));
                mic.end();
                EXPECT_TRUE(speaker.waitFor("endOfData"));
                EXPECT_EQ(speaker.samples(), numbered(6 * kChunk));
            }
            manager().removeAudioInput("mic");
            manager().removeAudioOutput("speaker");
        }
        // Each pass has to build its own manager, so that its allocations are exposed to failure
        // too.
        EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);
    });
}

} // namespace
} // namespace velora::test
