/*
 * Feeds packages from a scripted input through the input wrapper's ring of chunks and checks what
 * a scripted sink receives. Data flows from `feed` over the wrapper's worker, which reads each
 * package into a free chunk and announces it, to the sink, which fetches chunks and gives them
 * back; starts and stops travel the other way. The fixture has to be configured before the input
 * is created, and the scenario activated before the sink starts. Where the order of threads
 * matters, tests hold the worker inside a hook with a pair of events, or use a manual clock to see
 * that a caller is waiting.
 */
#include "audio/stream/AudioChunkImpl.h"
#include "audio/stream/AudioEventQueue.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestInput.h"

#include <future>

namespace velora::test {
namespace {

using namespace audio;
using common::logging::LL_INFO;
using testing::ElementsAre;
using testing::IsEmpty;

// A package of 160 samples lasts 10 ms at 16000 Hz.
constexpr int kPackage = 160;

// The name goes into the JSON as it is, so it must not contain quotes or backslashes.
std::string bufferTime(std::string const& name, int milliseconds)
{
    return R"({"name": ")" + name + R"(", "type": "AudioInputWrapper", "iw_buffer_time": )" +
           std::to_string(milliseconds) + '}';
}

// Members are destroyed in reverse order: the input goes first, then the sink, and the events that
// their hooks wait on go last. The input is optional because it can be created only after the
// configuration is in place.
class InputWrapper : public ManagerTest
{
protected:
    // Each chunk holds 10 ms, so the default of 4 chunks asks for 40 ms. A failing ASSERT leaves
    // only this helper, not the test that called it.
    void create(int ringSize = 4)
    {
        ASSERT_EQ(configure({chain("record", {"mic", "sink"})}, {bufferTime("mic", 10 * ringSize)}), RC_OK);
        mic.emplace("mic");
    }

    // The pace is set before anything is connected, while no worker can be reading it.
    void startWith(TestConsumer::ePace pace, int ringSize = 4)
    {
        sink.pace = pace;
        create(ringSize);
        ASSERT_EQ(activate(), RC_OK);
        ASSERT_EQ(sink.start(), RC_OK);
    }

    static ResultCode activate() { return manager().activateScenario("record"); }
    static ResultCode deactivate() { return manager().deActivateScenario("record"); }

    bool waitForFetched(std::size_t count)
    {
        // Counts every chunk fetched so far, including those already given back.
        return eventually([&] { return sink.chunks().size() >= count; });
    }

    bool waitForEnd(int times = 1)
    {
        // The end of a stream reaches the sink from the worker, so it has to be waited for.
        return eventually([&] { return sink.closes >= times; });
    }

    /// Runs `onChunks` on the wrapper's worker, inside the announcement.
    struct Sink : TestConsumer
    {
        Sink() : TestConsumer("sink") {}
        // Leaving has to happen here, not in the base's destructor: by then `onChunks` is
        // destroyed and this class's override no longer applies, while the worker might still be
        // announcing.
        ~Sink() override { leaveScenarios(); }

        ResultCode announceChunksAvailable(int sinkIndex) override
        {
            // The hook runs before the base reacts, so the announced chunk has not been fetched in
            // response to this announcement yet.
            if (onChunks)
                onChunks();
            return TestConsumer::announceChunksAvailable(sinkIndex);
        }

        std::function<void()> onChunks;
    };

    Event entered;
    Event released;
    Sink sink;
    std::optional<TestInput> mic;
};

TEST_F(InputWrapper, SizesItsRingByTheBufferTime)
{
    struct sCase
    {
        int milliseconds;
        char const* remark;
        int chunks;
    };
    // A chunk of 512 samples at 16000 Hz lasts 32 ms. So 65 ms hold 2 chunks and 60000 ms hold
    // 1875, which at 1024 bytes each are 1875 kB. The 64 ms are refused, and the ring falls back
    // to 30 s: 30000 / 32 = 937.5, rounded down to 937.
    sCase const cases[] = {{64, "\"64\" --> value is too low, min 2 chunks 65ms", 937},
                           {65, "", 2},
                           {60000, "\"60000\" is rather large --> uses 1875 kB of RAM.", 1875}};
    std::vector<std::string> modules;
    for (sCase const& c : cases)
        modules.push_back(bufferTime(std::to_string(c.milliseconds), c.milliseconds));
    ASSERT_EQ(configure({chain("record", {"mic", "sink"})}, modules), RC_OK);
    log.setLevel(LL_INFO);

    for (sCase const& c : cases) {
        // Clearing keeps a remark about one input from satisfying the check for the next.
        log.clear();
        TestInput const input(std::to_string(c.milliseconds), 16000, 512);
        EXPECT_TRUE(log.has(c.remark));
        EXPECT_TRUE(log.has("using a buffer of \"" + std::to_string(c.chunks) + "\" chunks."));
    }
    // Without a configuration the same 30 s apply: 30 * 22050 / 256 = 2583.9, rounded down.
    TestInput const unconfigured("other", 22050, 256);
    EXPECT_TRUE(log.has("using a buffer of \"2583\" chunks."));
}

TEST_F(InputWrapper, AcceptsOnlyAUsableFormatAndTheConfigurationOfAnInput)
{
    // Completes the type string that each module below leaves open. The 70 ms make 7 chunks of 10
    // ms.
    std::string const rest = R"(", "iw_buffer_time": 70, )" + formatJson(16000, kPackage) + '}';
    ASSERT_EQ(configure({chain("record", {"mic", "sink"})}, {R"({"name": "device", "type": "DefaultAudioInput)" + rest,
                                                             R"({"name": "file", "type": "AudioInputFromFile)" + rest,
                                                             R"({"name": "output", "type": "AudioOutputWrapper"})"}),
              RC_OK);
    log.setLevel(LL_INFO);
    TestInput const device("device");
    TestInput const file("file");
    EXPECT_EQ(log.count("using a buffer of \"7\" chunks."), 2);

    TestInput const good("");
    TestInput const noChannels("", 16000, kPackage, 0);
    // One package of 31 samples at 1 Hz lasts 31 s, longer than the 30 s of an unconfigured ring,
    // so not even one chunk would fit.
    TestInput const longerThanTheRing("", 1, 31);
    EXPECT_EQ(manager().addAudioInput("output", &good), RC_ERROR);
    EXPECT_EQ(manager().addAudioInput("mic", &longerThanTheRing), RC_ERROR);
    EXPECT_EQ(manager().addAudioInput("mic", &noChannels), RC_ERROR);
    EXPECT_TRUE(log.has("Con: IAudioInput implementation returned invalid audio format."));
}

TEST_F(InputWrapper, DeliversAStreamWithItsTimeStampsAndItsEnd)
{
    ManualClock const clock(7000);
    log.setLevel(LL_INFO);
    create(10);
    ASSERT_EQ(activate(), RC_OK);
    // This package comes before any start and has to vanish; its values from 999 on would show up
    // in the final comparison.
    mic->feed(numbered(kPackage, 999));
    EXPECT_TRUE(log.has("announceNewData(): announced before startCapture() was called."));

    Samples const signal = numbered(4 * kPackage + 40);
    // An input may deliver from inside `startCapture`, so the wrapper has to accept packages
    // before that call has returned.
    mic->during("startCapture", [&] { mic->feed(slice(signal, 0, kPackage), 0); });
    ASSERT_EQ(sink.start(), RC_OK);
    // A second start while capturing succeeds without another `startCapture`, as the list of calls
    // below shows.
    EXPECT_EQ(sink.start(), RC_OK);
    EXPECT_TRUE(sink.sink().requestIsActive());
    mic->feedAll(slice(signal, kPackage, 2 * kPackage));
    mic->feedAll(slice(signal, 3 * kPackage), 30);
    mic->end();

    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(sink.sink().requestIsActive());
    EXPECT_EQ(sink.samples(), signal);
    // The first package brought the valid time 0. The next two came without one and got the
    // clock's 7000, with a single log entry for both. The last two start at 30, and the second of
    // them, 10 ms later, has the remaining 40 samples.
    EXPECT_THAT(sink.timeStamps(), ElementsAre(0, 7000, 7000, 30, 40));
    EXPECT_EQ(log.count("will replace invalid timestamps -1"), 1);
    EXPECT_EQ(log.count("received packet with 40 samples per channel"), 1);
    EXPECT_EQ(deactivate(), RC_OK);
    // An input that ended its stream by itself is closed without a `stopCapture`.
    EXPECT_THAT(mic->calls(), ElementsAre("open", "startCapture", "close"));
    EXPECT_THAT(log.errors(), IsEmpty());
}

// Each failure is reported to whoever caused the call, and the same call succeeds later without
// rebuilding anything.
TEST_F(InputWrapper, PassesTheInputsFailuresOnAndStaysUsable)
{
    create();
    mic->setResult("open", RC_ERROR);
    EXPECT_EQ(activate(), RC_ERROR);
    mic->setResult("open", RC_OK);
    ASSERT_EQ(activate(), RC_OK);

    mic->setResult("startCapture", RC_OUT_OF_MEMORY);
    EXPECT_EQ(sink.start(), RC_OUT_OF_MEMORY);
    EXPECT_FALSE(sink.sink().requestIsActive());
    mic->setResult("startCapture", RC_OK);
    ASSERT_EQ(sink.start(), RC_OK);

    // Each of them uses its announcement up, and no chunk.
    mic->setResult("read", RC_ERROR);
    // As many failures as the ring has chunks: if a failed read kept its chunk, none would be left
    // for the package that follows.
    mic->feedAll(numbered(4 * kPackage));
    // The reads happen on the worker, so the result may be changed back only after all four have
    // failed.
    ASSERT_TRUE(log.waitFor("unable to fill chunk.", 4));
    mic->setResult("read", RC_OK);
    mic->feed({});
    mic->feed(numbered(kPackage, 5));
    mic->setResult("stopCapture", RC_OUT_OF_MEMORY);
    // Packages announced before the stop are read before it returns, and the sink still gets its
    // close although the input failed to stop.
    EXPECT_EQ(sink.stop(), RC_OUT_OF_MEMORY);
    EXPECT_TRUE(log.has("received packet of 0 length"));
    EXPECT_EQ(sink.samples(), numbered(kPackage, 5));
    EXPECT_EQ(sink.closes, 1);
}

TEST_F(InputWrapper, ReadsDeferredPackagesWithTheNextAnnouncementAndAfterTheEnd)
{
    // A holding sink fetches each chunk but keeps it until `giveBack`, so four packages use up the
    // ring and the fifth has to wait in the input.
    startWith(TestConsumer::Holding);
    Samples const signal = numbered(9 * kPackage);
    mic->feedAll(slice(signal, 0, 4 * kPackage));
    ASSERT_TRUE(waitForFetched(4));
    mic->feed(slice(signal, 4 * kPackage, kPackage));
    EXPECT_TRUE(log.has("ring buffer is full. deferring reads. (e0, f0, all4)"));

    // Two free chunks, and then one announcement, bring in both the deferred fifth package and the
    // new sixth, which makes 6 fetched.
    sink.giveBack();
    sink.giveBack();
    mic->feed(slice(signal, 5 * kPackage, kPackage));
    ASSERT_TRUE(waitForFetched(6));

    mic->feedAll(slice(signal, 6 * kPackage));
    mic->end();
    // After the end no announcement will come any more, so each returned chunk has to trigger the
    // next read itself. The source stays active until the ninth package is through.
    for (std::size_t fetched = 7; fetched <= 9; ++fetched) {
        EXPECT_TRUE(sink.sink().requestIsActive());
        sink.giveBack();
        ASSERT_TRUE(waitForFetched(fetched));
    }
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sink.samples(), signal);
}

TEST_F(InputWrapper, RefillsALargeRingInBatchesFromAStreamThatIsLongerThanIt)
{
    constexpr int kPackages = 3000;
    create(500);
    sink.pace = TestConsumer::Manual;
    Samples const signal = numbered(kPackages * kPackage);
    // The whole stream and its end are announced before `startCapture` returns, six times as much
    // as the ring of 500 chunks can hold.
    mic->during("startCapture", [&] {
        mic->feedAll(signal);
        mic->end();
    });
    ASSERT_EQ(activate(), RC_OK);
    ASSERT_EQ(sink.start(), RC_OK);
    ASSERT_TRUE(eventually([&] { return sink.announcements == 1; }));

    // The worker is left alone for as long as the sink has plenty to fetch.
    for (int n = 0; n < 200; ++n)
        ASSERT_TRUE(sink.fetch() && sink.giveBack());
    // After 200 of 500 chunks came back, the sink still has 300 to fetch, so no further read has
    // happened.
    EXPECT_EQ(mic->count("read"), 500);

    ASSERT_TRUE(eventually([&] { return sink.drain(), sink.closes == 1; }));
    // The close can arrive while chunks are still waiting, so the rest is fetched after it.
    sink.drain();
    Samples received;
    for (TestConsumer::sChunk const& chunk : sink.chunks())
        received.insert(received.end(), chunk.samples.begin(), chunk.samples.end());
    EXPECT_TRUE(received == signal);
}

TEST_F(InputWrapper, AStopGivesUpWhatDoesNotFitAndAStartDropsWhatWasNotFetched)
{
    startWith(TestConsumer::Manual);
    // Four of the seven packages fill the ring. The chunk given back makes room for one more, so
    // the stop sees 5 reads in all and gives up the last two packages.
    mic->feedAll(numbered(7 * kPackage));
    ASSERT_TRUE(eventually([&] { return sink.sink().requestChunksAvailable() == 4; }));
    ASSERT_TRUE(sink.fetch() && sink.giveBack());
    EXPECT_EQ(sink.stop(), RC_OK);
    EXPECT_EQ(mic->count("read"), 5);
    EXPECT_EQ(sink.closes, 1);

    sink.forget();
    ASSERT_EQ(sink.start(), RC_OK);
    // The sink never fetched the 4 chunks of the stopped stream. The new start discards them, or
    // they would be delivered ahead of the new data.
    EXPECT_TRUE(log.has("did not request 4 announced chunks (from ChunkID 0 to ChunkID 3). Data dumped."));
    mic->feed(numbered(kPackage, 77));
    EXPECT_EQ(sink.stop(), RC_OK);
    sink.drain();
    EXPECT_EQ(sink.samples(), numbered(kPackage, 77));
}

TEST_F(InputWrapper, AStartDuringTheLastReadOfAStreamDoesNotInheritThatChunk)
{
    startWith(TestConsumer::Manual);
    ManualClock const clock;
    // `entered` tells the test that the worker is inside the read, and `released` keeps it there
    // until the test has arranged the race.
    mic->during("read", [&] { entered.set(), released.wait(); });
    mic->feed(numbered(kPackage));
    mic->end();
    ASSERT_TRUE(entered.wait());

    auto start = std::async(std::launch::async, [&] { return sink.start(); });
    // A sleeper on the clock proves that the start is waiting for the worker, so the old stream's
    // chunk is completed only after the start was requested.
    EXPECT_TRUE(clock.waitForSleepers(1));
    released.set();
    EXPECT_EQ(start.get(), RC_OK);
    EXPECT_EQ(sink.sink().requestChunksAvailable(), 0);
    EXPECT_TRUE(sink.sink().requestIsActive());
}

TEST_F(InputWrapper, EveryOneOfManyStopRequestsIsAnsweredEvenBeyondTheQueuesRoom)
{
    startWith(TestConsumer::Eager);
    ManualClock const clock;
    mic->during("read", [&] { entered.set(), released.wait(); });
    mic->feed(numbered(kPackage));
    ASSERT_TRUE(entered.wait());

    std::vector<std::future<ResultCode>> stops;
    // With the worker held in the read, these stops fill the queue exactly; the next one finds no
    // room and fails at once instead of waiting.
    for (int n = 0; n < AudioEventQueue::kCapacity; ++n)
        stops.push_back(std::async(std::launch::async, [&] { return sink.stop(); }));
    EXPECT_TRUE(clock.waitForSleepers(AudioEventQueue::kCapacity));
    EXPECT_EQ(sink.stop(), RC_ERROR);
    // A full queue of requests must not lose a package: this second one still arrives in the
    // samples below.
    mic->feed(numbered(kPackage, kPackage));

    released.set();
    for (auto& stop : stops)
        EXPECT_EQ(stop.get(), RC_OK);
    EXPECT_EQ(sink.samples(), numbered(2 * kPackage));
    // The many stops end one stream, so the sink hears of one close.
    EXPECT_EQ(sink.closes, 1);
}

TEST_F(InputWrapper, TheSinkMayStopAndRestartFromInsideAnAnnouncement)
{
    // The sink calls back on the worker itself, where waiting for the worker would never end.
    // Twice the queue's capacity shows that such stops do not pile up in the queue either.
    sink.onChunks = [&] {
        for (int n = 0; n < 2 * AudioEventQueue::kCapacity; ++n)
            EXPECT_EQ(sink.stop(), RC_OK);
        EXPECT_EQ(sink.start(), RC_OK);
    };
    startWith(TestConsumer::Eager);
    mic->feed(numbered(kPackage));
    ASSERT_TRUE(mic->waitFor("startCapture", 2));
    // Only the first of the repeated stops reaches the input.
    EXPECT_THAT(mic->calls(), ElementsAre("open", "startCapture", "stopCapture", "startCapture"));
    EXPECT_EQ(sink.closes, 1);
}

TEST_F(InputWrapper, AStopFromAThreadThatTheWorkerWaitsForIsCarriedOutLater)
{
    sink.onChunks = [&] { entered.set(), released.wait(); };
    startWith(TestConsumer::Eager);
    ManualClock clock;
    mic->feed(numbered(kPackage));
    ASSERT_TRUE(entered.wait());

    auto stop = std::async(std::launch::async, [&] { return sink.stop(); });
    EXPECT_TRUE(clock.waitForSleepers(1));
    // The worker waits for `released` while the stop waits for the worker. Once the clock moves
    // on, the stop gives up waiting and returns success, though the input has not been stopped
    // yet.
    clock.advance(1000);
    EXPECT_EQ(stop.get(), RC_OK);
    EXPECT_EQ(mic->count("stopCapture"), 0);
    released.set();
    // The request was not dropped: the worker carries it out as soon as it is free.
    EXPECT_TRUE(waitForEnd());
}

TEST_F(InputWrapper, ADisconnectionReclaimsTheWholeRingEvenIfTheInputFailsToClose)
{
    startWith(TestConsumer::Manual);
    // A clinging sink keeps its fetched chunk through the disconnection, so the wrapper has to
    // take chunk 0 back by force.
    sink.clings = true;
    mic->feedAll(numbered(3 * kPackage));
    ASSERT_TRUE(eventually([&] { return sink.fetch(); }));
    mic->setResult("close", RC_ERROR);
    EXPECT_EQ(deactivate(), RC_ERROR);
    EXPECT_THAT(mic->calls(), ElementsAre("open", "startCapture", "stopCapture", "close"));
    EXPECT_EQ(log.count("The sink did not return chunk 0 dumped it."), 1);

    mic->setResult("close", RC_OK);
    // The failed close leaves the scenario in a state from which it can be deactivated again.
    ASSERT_EQ(deactivate(), RC_OK);
    ASSERT_EQ(activate(), RC_OK);
    EXPECT_EQ(sink.sink().requestChunksAvailable(), 0);
    // The late return of chunk 0 is noticed and logged, and must not free it a second time.
    sink.giveBack();
    EXPECT_TRUE(log.has("chunk state violation, for chunk ID 0."));
    AudioChunkImpl const foreign;
    EXPECT_EQ(sink.sink().announceReturnAudioChunk(&foreign), RC_ERROR);
    EXPECT_TRUE(log.has("got unknown chunk pointer"));

    ASSERT_EQ(sink.start(), RC_OK);
    // Five packages for a ring of 4: all 4 chunks are usable again, including the one that was
    // dumped, and the fifth package is given up by the stop.
    mic->feedAll(numbered(5 * kPackage));
    EXPECT_EQ(sink.stop(), RC_OK);
    EXPECT_EQ(sink.sink().requestChunksAvailable(), 4);
}

TEST_F(InputWrapper, RemovalWhileCapturingStopsAndClosesTheInput)
{
    startWith(TestConsumer::Holding);
    mic->feed(numbered(kPackage));
    ASSERT_TRUE(eventually([&] { return sink.announcements == 1; }));
    // An input may report its end from inside `stopCapture`; this neither blocks nor leads to a
    // second stop.
    mic->during("stopCapture", [&] { EXPECT_EQ(mic->end(), RC_OK); });
    EXPECT_EQ(mic->remove(), RC_OK);
    EXPECT_THAT(mic->calls(), ElementsAre("open", "startCapture", "stopCapture", "close"));
    EXPECT_EQ(sink.held(), 0);
    EXPECT_EQ(log.count("did not return"), 0);
}

} // namespace
} // namespace velora::test
