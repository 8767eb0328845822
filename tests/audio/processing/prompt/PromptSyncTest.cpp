/*
 * Checks when the module "sync" lets microphone audio through to a client around a prompt, and how
 * it copes with aborts, missing time stamps and other threads. The fixture puts a microphone, a
 * prompt producer, a client and a player around the module and drives them by a manual clock.
 * speak() hands over a prompt, pass() plays and captures in steps of 10 ms, and expectAudioFrom()
 * compares the stamps that reached the client. The usual sum: five chunks begun at 1000 finish at
 * 1050, the delay opens delivery after 1080, and 1090 is the first chunk.
 */
#include "tests/audio/processing/prompt/PromptGraph.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/TestInput.h"
#include "tests/support/TestOutput.h"

#include <future>

namespace velora::audio {
namespace {

using namespace test;
using testing::Each;
using testing::IsEmpty;

constexpr char const* kFinished = "Playback stream finished at";

/// Chunks last 10 ms, and the input delay is 30 ms.
class PromptSync : public ManagerTest
{
protected:
    // The finish message appears in neither log.errors() nor log.warnings(), so the log must take
    // in info messages for log.count(kFinished) to find it.
    PromptSync() { log.setLevel(common::logging::LL_INFO); }

    // Keys that a test passes replace the default, so the delay of 30 ms is then no longer set.
    static std::string module(std::string const& keys = R"("input_delay": 30)")
    {
        return twoPathModule("sync", "PromptSyncedInputModule", keys);
    }

    void build() { ASSERT_TRUE(run({talkThrough("sync")}, {module()})); }

    /// The player takes the whole prompt at once.
    void speak(int chunks, bool close = true)
    {
        prompt.active = true;
        prompt.pushAll(numbered(chunks * 160));
        // Without the close the module cannot know that the last chunk it has seen is the end of
        // the prompt.
        if (close)
            prompt.close();
    }

    // The player reports before the microphone delivers, so the finish at 1050 is known when the
    // chunk stamped 1050 arrives. Once the player holds nothing more, the loop goes on with the
    // microphone alone.
    void pass(int chunks)
    {
        for (; chunks > 0; --chunks) {
            clock.advance(10);
            player.giveBack(stamp());
            if (mic.active)
                mic.push(numbered(160), stamp());
        }
    }

    // Time stamps have 32 bits and wrap, while the test's clock counts on in more.
    long long stamp() const { return static_cast<std::uint32_t>(clock.now()); }

    /// The client has every chunk from that time stamp to now.
    void expectAudioFrom(long long first)
    {
        std::vector<long long> stamps;
        // Counts in the clock's own range and narrows only the stamps, so the list also runs
        // across a wrap. `first` must lie a multiple of 10 ms before now.
        for (long long time = first; time <= clock.now(); time += 10)
            stamps.push_back(static_cast<std::uint32_t>(time));
        EXPECT_EQ(client.timeStamps(), stamps);
        EXPECT_EQ(mic.outstanding(), 0);
    }

    ManualClock clock{1000};
    TestProducer mic{"mic", pcm(16000, 160)};
    TestProducer prompt{"prompt", pcm(16000, 160)};
    TestConsumer client{"client"};
    TestConsumer player{"player", TestConsumer::Holding};
};

TEST_F(PromptSync, TheClientStartsAtTheDeliveryPointWheneverItAsks)
{
    struct sCase
    {
        int asksAfter; ///< chunks; the prompt has 30
        int firstChunk;
    };

    build();
    // The 30 chunks end at start + 300 and delivery opens after start + 330, so chunk 34 is the
    // first to pass, whenever the client asks up to chunk 45. Asking after 60, it gets 41 to 60:
    // only the newest 20 chunks are kept.
    for (sCase const c : {sCase{0, 34}, {15, 34}, {31, 34}, {33, 34}, {45, 34}, {60, 41}}) {
        SCOPED_TRACE(c.asksAfter);
        long long const start = clock.now();
        speak(30);
        pass(c.asksAfter);
        // The microphone already runs for the prompt, but the output must not show it before the
        // client has asked.
        EXPECT_FALSE(client.sink().requestIsActive());
        EXPECT_EQ(client.sink().requestChunksAvailable(), 0);
        EXPECT_EQ(client.start(), RC_OK);
        pass(70 - c.asksAfter);
        expectAudioFrom(start + 10 * c.firstChunk);
        client.stop();
        client.forget();
    }
    // One start per prompt: the module starts the microphone itself, and the client's later start
    // must not reach it a second time.
    EXPECT_EQ(mic.starts, 6);
    EXPECT_EQ(log.count(kFinished), 6);
    EXPECT_THAT(log.errors(), IsEmpty());
    EXPECT_THAT(log.warnings(), IsEmpty());
}

TEST_F(PromptSync, AClientThatWasFirstKeepsTheMicrophone)
{
    build();
    client.start();
    speak(5);
    pass(20);
    expectAudioFrom(1010);
}

TEST_F(PromptSync, GivesUpWhenTheClientDoesNotCome)
{
    build();
    speak(5);
    // Eight chunks lead to the delivery point at 1080. The wait of 400 ms from there is 40 chunks,
    // so after 39 the microphone must still run.
    pass(8 + 39);
    EXPECT_EQ(mic.stops, 0);
    pass(1);
    EXPECT_EQ(mic.stops, 1);
    EXPECT_TRUE(log.has("Capture path was ready and not used for about 400 ms."));
    EXPECT_THAT(mic.consumptions(), Each(sConsumption{kNoTimeStamp}));
}

TEST_F(PromptSync, FinishesWhenTheProducerClosesAfterTheLastReport)
{
    build();
    speak(5, false);
    client.start();
    pass(10);
    EXPECT_THAT(client.chunks(), IsEmpty());
    // The last report came at 1050, and the clock now shows 1100. The finish is dated back to that
    // report, so the held chunks 1090 and 1100 come out at once.
    prompt.close();
    expectAudioFrom(1090);
    prompt.abort();
    EXPECT_EQ(log.count(kFinished), 1);
}

TEST_F(PromptSync, AnAbortFinishesOnceAndDelaysTheDelivery)
{
    build();
    int prompts = 0;
    for (bool const closed : {false, true}) {
        for (bool const clings : {false, true}) {
            long long const start = clock.now();
            player.clings = clings;
            speak(9, closed);
            client.start();
            pass(5);
            prompt.abort();
            pass(20);
            // The abort comes at start + 50. To the delay of 30 ms it adds 100 ms, and the first
            // chunk after start + 180 is the one at start + 190.
            expectAudioFrom(start + 50 + 30 + 100 + 10);
            EXPECT_EQ(log.count(kFinished), ++prompts);
            client.stop();
            client.forget();
        }
    }
    // Nine chunks were fetched and five reported, which leaves four.
    EXPECT_EQ(log.count("Detected 4 pending chunks announcements after calling abort."), 2);
}

TEST_F(PromptSync, AFailedRequestIsNotPending)
{
    build();
    speak(5);
    IAudioChunk const* chunk = nullptr;
    // The player already has all five chunks. Were this sixth request counted, five reports would
    // never balance it and the prompt would not finish.
    EXPECT_EQ(player.sink().requestAudioChunk(chunk), RC_ERROR);
    client.start();
    pass(12);
    expectAudioFrom(1090);
}

TEST_F(PromptSync, CopesWithMissingTimeStamps)
{
    build();
    speak(1);
    client.start();
    clock.advance(10);
    // With no stamp in the report the module takes the clock's time, 1010.
    player.giveBack(kNoTimeStamp);
    EXPECT_TRUE(log.has("finished at 1010. Delivery allowed after 1040"));

    mic.queue(numbered(160));
    // Of two chunks without stamps only the newer one is delivered, and that at once, although the
    // clock has not reached 1040.
    mic.push(numbered(160, 160));
    EXPECT_TRUE(log.has("Mic Path chunks have invalid timestamps."));
    EXPECT_EQ(client.samples(), numbered(160, 160));
}

TEST_F(PromptSync, FindsTheDeliveryPointWhereTheClockWraps)
{
    // The prompt ends 15 ms before the stamps wrap, so delivery opens after stamp 15 and the first
    // chunk has stamp 25. A plain comparison would already let 4294967291 through, the stamp of
    // start + 60.
    long long const start = (1LL << 32) - 65;
    clock.set(start);
    build();
    speak(5);
    client.start();
    pass(12);
    expectAudioFrom(start + 90);
}

TEST_F(PromptSync, RefusesAMicrophoneThatDoesNotFitTheBuffer)
{
    // 15 samples at 16000 Hz last 0.94 ms, just under the minimum. The 512 samples of the other
    // one last 23 ms and need a longer buffer than 205 ms.
    TestProducer const tiny("tiny", pcm(16000, 15));
    TestProducer const large("large", pcm(22050, 512));
    ASSERT_EQ(
        configure({talkThrough("sync"), chain("tiny", {"tiny", "sync:mic"}), chain("large", {"large", "sync:mic"})},
                  {module(R"("buffer_length_ms": 205)")}),
        RC_OK);
    EXPECT_NE(manager().activateScenario("tiny"), RC_OK);
    EXPECT_TRUE(log.has("chunks must be at least 1 ms long."));
    EXPECT_NE(manager().activateScenario("large"), RC_OK);
    EXPECT_TRUE(log.has("initOnConnect_(): (0): minimal buffer length for this format is 230."));

    ASSERT_EQ(manager().activateScenario("talk"), RC_OK);
    speak(40);
    pass(30);
    // The prompt is still playing and no client has asked. 205 ms are 20.5 chunks, rounded up to
    // 21.
    EXPECT_EQ(mic.waiting(), 21);
}

TEST_F(PromptSync, EachPathMayLeaveAndComeBack)
{
    ASSERT_TRUE(run({chain("listen", {"mic", "sync:mic", "client"}), chain("play", {"prompt", "sync:spk", "player"})},
                    {module()}));
    for (char const* name : {"listen", "play"}) {
        // Each path leaves in mid-prompt, after two of five chunks. Nothing of that may shift the
        // delivery point of the prompt after the loop.
        speak(5);
        pass(2);
        ASSERT_EQ(manager().deActivateScenario(name), RC_OK);
        EXPECT_FALSE(mic.active);
        pass(5);
        ASSERT_EQ(manager().activateScenario(name), RC_OK);
    }
    long long const start = clock.now();
    speak(5);
    client.start();
    pass(12);
    expectAudioFrom(start + 90);
}

TEST_F(PromptSync, AnAnnouncementDuringTheSearchIsNotLost)
{
    struct Refilling : TestProducer
    {
        using TestProducer::TestProducer;

        ResultCode announceReturnedAudioChunk(int index, IAudioChunk const* chunk) override
        {
            // The action is taken out before it runs, so the return of the next chunk does not
            // start it again.
            if (auto const action = std::exchange(onReturn, nullptr))
                action();
            return TestProducer::announceReturnedAudioChunk(index, chunk);
        }

        std::function<void()> onReturn;
    } refilling("refilling", pcm(16000, 160));
    ASSERT_TRUE(run({talkThrough("sync", "refilling")}, {module()}));

    for (auto const thread : {std::launch::deferred, std::launch::async}) {
        speak(1);
        client.start();
        refilling.push(numbered(160), 1010);
        refilling.onReturn = [&] {
            refilling.queue(numbered(160), 1040);
            // get() keeps the return from ending before the other announcement has. If that
            // announcement waited for the search to end, both would hang.
            std::async(thread, [&] { refilling.push(numbered(160), 1050); }).get();
        };
        player.giveBack(1010);
        // Delivery opens after 1010 + 30, so the chunk stamped 1040 is still dropped and 1050 is
        // the first to pass.
        EXPECT_THAT(client.timeStamps(), testing::ElementsAre(1050));
        client.stop();
        client.forget();
    }
    // `refilling` dies with this body, and its override is gone before the base class is
    // destroyed. The scenario must have let go of it by then.
    manager().deActivateScenario("talk");
}

TEST_F(PromptSync, AMicrophoneThatIsSlowToStartDoesNotBlockTheClient)
{
    mic.onStart = [this] {
        auto asking = std::async(std::launch::async, [this] { return client.start(); });
        // Advancing before the other thread sleeps would spend the 250 ms too early, and its wait
        // would not end.
        EXPECT_TRUE(clock.waitForSleepers(1));
        clock.advance(250);
        EXPECT_EQ(asking.get(), RC_OK);
    };
    build();
    speak(5);
    EXPECT_TRUE(log.has("the attempt to serialize two threads timed out after 250ms."));
    pass(12);
    // The prompt's chunks are played only after the 250 ms that passed inside the microphone's
    // start.
    expectAudioFrom(1250 + 90);
}

TEST_F(PromptSync, SurvivesEveryFailedAllocation)
{
    ASSERT_EQ(configure({talkThrough("sync")}, {module()}), RC_OK);
    log.setLevel(common::logging::LL_NONE);
    auto const talk = [this] {
        // The first activation may hit the failed allocation. The second must then succeed, so a
        // failure may leave nothing behind that blocks it.
        ASSERT_TRUE(manager().activateScenario("talk") == RC_OK || manager().activateScenario("talk") == RC_OK);
        long long const start = clock.now();
        speak(5);
        client.start();
        pass(12);
        expectAudioFrom(start + 90);
        client.forget();
        EXPECT_EQ(manager().deActivateScenario("talk"), RC_OK);
    };
    talk(); // the test's own modules grow to their full size
    failEachAllocation([&](HeapProbe&) { talk(); });
}

// The clock stands still, so a thread that waited for the run token in vain would hang.
TEST_F(PromptSync, WorksWithTheWrappersThreads)
{
    TestInput input("input");
    Tap tap("tap", pcm(16000, 160));
    TestOutput speaker("speaker");
    speaker.holdChunks();
    ASSERT_TRUE(run({chain("capture", {"input", "tap"}), talkThrough("sync", "tap", "speaker")}, {module()}));
    // A chunk that arrives while the capture is being stopped must not turn up in the next turn.
    input.during("stopCapture", [&] { input.feed(numbered(160), 0); });

    for (int turn = 0; turn < 2; ++turn) {
        long long const start = clock.now();
        speak(5);
        client.start();
        for (int chunk = 0; chunk < 12; ++chunk) {
            clock.advance(10);
            if (chunk < 5)
                speaker.play(clock.now());
            input.feed(numbered(160), clock.now());
        }
        // Of the twelve chunks those from start + 90 to start + 120 pass, and they come through
        // other threads.
        ASSERT_TRUE(eventually([&] { return client.chunks().size() >= 4; }));
        expectAudioFrom(start + 90);
        client.stop();
        client.forget();
    }
    speak(5);
    EXPECT_EQ(manager().deActivateScenario("talk"), RC_OK);
    EXPECT_THAT(client.chunks(), IsEmpty());
}

// The paths cross the two modules in opposite orders, which is where a fault of lock order would show.
using BothModules = ManagerTest;

TEST_F(BothModules, KeepTheMicrophoneInOrderWhilePromptsComeAndGo)
{
    constexpr int kChunks = 300;
    constexpr int kLength = 100;
    TestInput input("input", 22050, kLength);
    TestProducer prompt("prompt", pcm(22050, 256));
    TestConsumer client("client");
    TestOutput speaker("speaker", 22050, 256);
    ASSERT_TRUE(run({chain("listen", {"input", "sync:mic", "ref:mic", "client"}),
                     chain("play", {"prompt", "ref:spk", "sync:spk", "speaker"})},
                    {twoPathModule("sync", "PromptSyncedInputModule"), twoPathModule("ref", "AudioRefChannelModule")}));
    // The client asks before the first prompt and so keeps the microphone, which is why no prompt
    // may hold back a single sample.
    ASSERT_EQ(client.start(), RC_OK);

    auto prompter = std::async(std::launch::async, [&] {
        for (int round = 0; round < 40; ++round) {
            prompt.active = true;
            // Prompts have one to nine chunks, and every third is aborted.
            prompt.pushAll(numbered(256 * (1 + round % 9), 1));
            round % 3 == 0 ? prompt.abort() : prompt.close();
            std::this_thread::yield();
        }
    });
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        input.feed(numbered(kLength, chunk * kLength));
        std::this_thread::yield();
    }
    prompter.get();
    input.end();
    ASSERT_TRUE(eventually([&] { return client.closes > 0; }));
    // The 30000 samples are numbered without a repeat, so a lost, doubled or swapped chunk shows.
    EXPECT_EQ(client.samples(0), numbered(kChunks * kLength));
    EXPECT_TRUE(eventually([&] { return prompt.outstanding() == 0; }));
}

} // namespace
} // namespace velora::audio
