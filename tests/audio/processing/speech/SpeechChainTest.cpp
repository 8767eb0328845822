// The distributor and the segmentation in a row, between neighbours that have threads of their own.
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/Owned.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestInput.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

#include <algorithm>

namespace velora::audio {
namespace {

using namespace test;
using testing::IsEmpty;

constexpr int kRate = 16000;
// Ten milliseconds, so the 500 ms of trailing silence set below span 50 chunks.
constexpr int kChunk = 160;
constexpr int kSamplesPerMs = kRate / 1000;

std::vector<std::string> const kModules{
    R"({"name": "split", "type": "AudioStreamDistributor", "input_channel_count": 1, "buffer_length_ms": 500,
        "source_config": {"name": "all"}})",
    R"({"name": "cut", "type": "AudioSegmentationModule", "min_trailing_silence": 500})"};

/// Repeats `step` on a thread until it is destroyed.
class Repeater
{
public:
    // The step is copied into the thread's function, because the caller's lambda is a temporary
    // that is gone once the constructor returns.
    explicit Repeater(std::function<void()> const& step)
        : thread_([this, step] {
              for (; !done_; std::this_thread::yield())
                  step();
          })
    {}

    ~Repeater()
    {
        // A step under way is completed before join() returns, so whatever it refers to must
        // outlive the Repeater.
        done_ = true;
        thread_.join();
    }

private:
    // Declared before thread_, as members are initialised in this order and the thread reads the
    // flag at once.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

using SpeechChain = ManagerTest;

TEST_F(SpeechChain, ASentenceInNoiseComesOutWholeTurnAfterTurn)
{
    Samples const sentence = speech("Please take me to the nearest station", kRate);
    auto const isAudible = [](short sample) { return std::abs(sample) > 2000; };
    long const first = kRate + (std::find_if(sentence.begin(), sentence.end(), isAudible) - sentence.begin());
    long const last = kRate + (sentence.rend() - std::find_if(sentence.rbegin(), sentence.rend(), isAudible));
    // Eight seconds leave room for the sentence, which starts after one second, and for the
    // silence that has to end the segment.
    Samples room = noise(8 * kRate, 150);
    std::transform(sentence.begin(), sentence.end(), room.begin() + kRate, room.begin() + kRate,
                   [](short voice, short hiss) { return static_cast<short>(std::clamp(voice + hiss, -32768, 32767)); });

    ASSERT_EQ(configure({chain("listen", {"mic", "split", "meter", "cut", "out"})}, kModules), RC_OK);
    TestInput mic("mic", kRate, kChunk);
    IAudioSignalAnalysis* created = nullptr;
    ASSERT_EQ(IAudioSignalAnalysis::create("meter", nullptr, created), RC_OK);
    Owned<IAudioSignalAnalysis> const meter(created);
    TestConsumer out("out", TestConsumer::Manual);
    ASSERT_EQ(manager().activateScenario("listen"), RC_OK);

    for (int turn = 0; turn < 3; ++turn) {
        out.forget();
        // forget() leaves the count of closes alone, and the wait below needs exactly two: the end
        // of the segment and the end of the input.
        out.closes = 0;
        {
            // The inner scope joins the recorder before the samples are read, so they need no
            // lock.
            Repeater const recorder([&] { out.drain(); });
            ASSERT_EQ(out.start(), RC_OK);
            mic.feedAll(room);
            ASSERT_TRUE(eventually([&] { return out.closes == 2 && out.sink().requestChunksAvailable() == 0; }));
        }
        EXPECT_EQ(out.stop(), RC_OK);
        EXPECT_EQ(mic.count("stopCapture"), turn + 1);

        Samples const heard = out.samples();
        // Finds the place where the output matches the room sample for sample. Without a match
        // begin is the room's size, and with nothing heard it is 0; both miss the expected lead-in
        // by far.
        long const begin = std::search(room.begin(), room.end(), heard.begin(), heard.end()) - room.begin();
        long const end = begin + static_cast<long>(heard.size());
        EXPECT_NEAR((first - begin) / kSamplesPerMs, 220, 60) << "lead-in";
        EXPECT_NEAR((end - last) / kSamplesPerMs, 680, 200) << "trailing silence";
    }
    EXPECT_EQ(manager().deActivateScenario("listen"), RC_OK);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SpeechChain, EveryChunkGoesBackWhileThreadsStartStopAbortAndDisconnect)
{
    log.setLevel(common::logging::LL_NONE);
    TestProducer in("in", pcm(kRate, kChunk));
    TestConsumer out("out");
    ASSERT_TRUE(run({chain("listen", {"in", "split", "cut", "out"})}, kModules));
    // A cycle of 90 chunks: 700 ms of quiet, longer than the 500 ms that end a segment, and 200 ms
    // loud enough to start the next.
    Samples const signal = concat(noise(70 * kChunk, 100), noise(20 * kChunk, 10000));
    {
        // Declared before both threads, which are therefore joined before it goes away.
        std::atomic<int> pushed{0};
        Repeater const producer([&] {
            // At most about ten chunks wait. When the queue is full no push is made, so the
            // announcement is repeated to get a chain that was just reconnected to take them.
            if (in.waiting() < 10)
                in.push(slice(signal, pushed++ % 90 * kChunk, kChunk));
            else
                in.source().announceChunksAvailable();
        });
        Repeater const client([&, next = 0]() mutable {
            out.start();
            // Starts at every step, but stops or aborts just once in about 130 chunks, with the
            // parity of the running count choosing between the two. As 130 is no multiple of 90,
            // this hits changing places in the signal.
            if (pushed > next) {
                next = pushed + 130;
                next % 2 == 0 ? out.stop() : in.abort();
            }
        });
        for (int round = 0; round < 20; ++round) {
            // The distance grows by seven chunks each round, from 100 to 233, so that the
            // disconnection meets the chain in varying states.
            int const target = pushed + 100 + 7 * round;
            ASSERT_TRUE(eventually([&] { return pushed >= target; }));
            manager().deActivateScenario("listen");
            // Checked while both threads go on running: once the deactivation has returned, no
            // chunk may be left inside the chain.
            EXPECT_EQ(in.outstanding(), 0);
            ASSERT_EQ(manager().activateScenario("listen"), RC_OK);
        }
    }
    EXPECT_GT(out.announcements, 0);
}

TEST_F(SpeechChain, AnyAllocationMayFail)
{
    log.setLevel(common::logging::LL_NONE);
    TestProducer in("in", pcm(kRate, 10 * kChunk));
    TestConsumer out("out");
    ASSERT_EQ(configure({chain("listen", {"in", "split", "cut", "out"})}, kModules), RC_OK);
    // Made outside the runs with failing allocations, so that the clean-up has its argument in any
    // case.
    auto const names = Array<String>::of({"listen"});
    auto const listen = [&] {
        // A failed activation or start is an accepted outcome. If both succeed, the producer's end
        // must reach the consumer as exactly one close, whatever was lost on the way.
        if (manager().activateScenario("listen") == RC_OK && out.start() == RC_OK) {
            int const closes = out.closes;
            in.pushAll(concat(noise(30 * kChunk, 100), noise(30 * kChunk, 10000)));
            in.close();
            EXPECT_EQ(out.closes, closes + 1);
        }
        manager().deActivateScenario("listen");
        // Runs after failures as well, so that the next run has to prepare the scenario again
        // instead of finding it ready.
        manager().unPrepareScenarios(names);
        EXPECT_EQ(in.outstanding(), 0);
    };

    listen();
    // Six chunks of 100 ms go in, three quiet and three loud, and five come out. This run without
    // failures sets the figure that a recovered chain has to reach again.
    EXPECT_EQ(out.chunks().size(), 5U);
    failEachAllocation([&](HeapProbe& heap) {
        listen();
        if (!heap.hasFailed())
            return;

        // The manager keeps the modules of a preparation that failed halfway, and the next one takes them over.
        out.forget();
        listen();
        EXPECT_EQ(out.chunks().size(), 5U);
    });
}

} // namespace
} // namespace velora::audio
