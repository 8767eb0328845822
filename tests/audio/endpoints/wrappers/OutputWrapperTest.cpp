/*
 * Pushes numbered chunks from a scripted producer through the output wrapper and checks what a
 * scripted speaker gets and how each chunk returns. An announcement makes the wrapper fetch chunks
 * and write them until the speaker's buffers are full; a report of played data sends the oldest
 * chunk back with its play time and makes room for the next. Aborts, refused writes and
 * disconnections send chunks back as aborted instead. Since the speaker holds its chunks until
 * told to play, much of this runs step by step on the test's thread, while the worker cases wait
 * for their results. The manual clock stands still unless advanced, so its start value appears
 * wherever no valid play time was given.
 */
#include "audio/endpoints/AudioOutputWrapper.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestOutput.h"
#include "tests/support/TestProducer.h"

#include <future>

namespace velora::test {
namespace {

using namespace audio;
using common::logging::LL_INFO;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kChunk = 160;

sConsumption consumed(long long time)
{
    return {time, IAudioSource::CT_CONSUMED};
}

sConsumption aborted(long long time)
{
    return {time, IAudioSource::CT_ABORTED};
}

// The clock and the events are declared first and so outlive the producer and the speaker whose
// hooks use them. The speaker is optional because the configuration has to exist before it is
// created.
class OutputWrapper : public ManagerTest
{
protected:
    /// The speaker holds its chunks, and the start burst is half its buffers unless `settings` says otherwise.
    void create(int bufferCount, std::string const& settings = R"("ow_start_burst": 50)")
    {
        ASSERT_EQ(configure({chain("play", {"prompt", "speaker"})},
                            {R"({"name": "speaker", "type": "AudioOutputWrapper", )" + settings + '}'}),
                  RC_OK);
        // With the default burst of 50 percent, rounded down, 6 buffers need 3 chunks before the
        // first write, 4 need 2, and 3 or 2 need just 1.
        speaker.emplace("speaker", 16000, kChunk, 1, bufferCount);
        speaker->holdChunks();
    }

    void connect(int bufferCount)
    {
        create(bufferCount);
        ASSERT_EQ(activate(), RC_OK);
    }

    static ResultCode activate() { return manager().activateScenario("play"); }
    static ResultCode deactivate() { return manager().deActivateScenario("play"); }

    /// Continues one numbered signal.
    void push(int chunks)
    {
        // The chunk with index n starts at the value n * 160, so comparing with one long
        // `numbered` signal reveals any chunk lost, repeated or out of order.
        for (; chunks > 0; --chunks)
            prompt.push(numbered(kChunk, kChunk * pushed++));
    }

    /// Runs `onReturn` once, when the next chunk comes back, and `onCount` once, when it has next been asked for its
    /// chunks and has counted them. Counts the chunks that come back on the test's thread.
    struct Prompt : TestProducer
    {
        Prompt() : TestProducer("prompt", pcm(16000, kChunk)) {}
        // Leaves while the hooks still exist; once this destructor is done they are gone, and a
        // late call would find only the base.
        ~Prompt() override { leaveScenarios(); }

        int requestChunksAvailable(int sourceIndex) override
        {
            int const available = TestProducer::requestChunksAvailable(sourceIndex);
            // The hook runs after the counting, so whatever it pushes is missing from the number
            // returned. The exchange lets just one thread run it.
            if (onCount && !hasCounted.exchange(true))
                onCount();
            return available;
        }

        ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) override
        {
            // The base takes the chunk back first, so `onReturn` may push or abort as a producer
            // that already owns it again.
            ResultCode const rc = TestProducer::announceReturnedAudioChunk(sourceIndex, chunk);
            returnsHere += std::this_thread::get_id() == testThread ? 1 : 0;
            if (onReturn && !hasRun.exchange(true))
                onReturn();
            return rc;
        }

        std::function<void()> onReturn;
        std::atomic<bool> hasRun{false};
        std::function<void()> onCount;
        std::atomic<bool> hasCounted{false};
        // The fixture, and with it this member, is constructed on the thread that runs the test.
        std::thread::id const testThread = std::this_thread::get_id();
        std::atomic<int> returnsHere{0};
    };

    // Any chunk that returns without a valid play time carries this value, hence the many 5000s in
    // the expectations.
    ManualClock clock{5000};
    Event entered;
    Event released;
    int pushed = 0;
    Prompt prompt;
    std::optional<TestOutput> speaker;
};

TEST_F(OutputWrapper, WaitsForTheStartBurst)
{
    struct sCase
    {
        char const* name;
        char const* type;
        int percent;
        int chunksNeeded;
    };
    // The burst is a share of the 5 buffers, rounded down but at least 1: 70 percent is 3.5 and
    // gives 3. Without a configuration half of them, 2.5, gives 2.
    sCase const cases[] = {{"none", "AudioOutputWrapper", 0, 1},
                           {"device", "DefaultAudioOutput", 70, 3},
                           {"file", "AudioOutputToFile", 100, 5},
                           {"unconfigured", nullptr, 0, 2}};
    std::vector<std::string> scenarios;
    std::vector<std::string> modules;
    for (sCase const& c : cases) {
        std::string const name = c.name;
        // Scenario and output share one name, so each case connects the same producer to its own
        // output.
        scenarios.push_back(chain(name, {"prompt", name}));
        if (c.type != nullptr)
            modules.push_back(R"({"name": ")" + name + R"(", "type": ")" + c.type + R"(", "ow_start_burst": )" +
                              std::to_string(c.percent) + (name == "none" ? "" : ", " + formatJson(16000, kChunk)) +
                              (name == "file" ? R"(, "audio_file": "out.pcm"})" : "}"));
    }
    ASSERT_EQ(configure(scenarios, modules), RC_OK);

    for (sCase const& c : cases) {
        TestOutput output(c.name, 16000, kChunk, 1, 5);
        output.holdChunks();
        ASSERT_EQ(manager().activateScenario(c.name), RC_OK);
        // One chunk short of the burst writes nothing; the chunk that completes it releases them
        // all together.
        push(c.chunksNeeded - 1);
        EXPECT_EQ(output.count("write"), 0) << c.name;
        push(1);
        EXPECT_EQ(output.count("write"), c.chunksNeeded) << c.name;
    }
}

TEST_F(OutputWrapper, RefusesWhatItCannotDrive)
{
    ASSERT_EQ(configure({chain("play", {"prompt", "speaker"})}, {R"({"name": "input", "type": "AudioInputWrapper"})"}),
              RC_OK);
    TestOutput const good("");
    TestOutput const noChannels("", 16000, kChunk, 0);
    TestOutput const oneBuffer("", 16000, kChunk, 1, 1);
    EXPECT_EQ(manager().addAudioOutput("input", &good), RC_ERROR);
    EXPECT_EQ(manager().addAudioOutput("speaker", &noChannels), RC_ERROR);
    EXPECT_TRUE(log.has("Con: Output implementation returned invalid audio format."));
    EXPECT_EQ(manager().addAudioOutput("speaker", &oneBuffer), RC_ERROR);
    EXPECT_TRUE(log.has("Con: at least 2 buffers are needed to operate audio."));

    // One sample less or more than the producer's chunk is enough for a refusal, which comes when
    // the two are connected.
    for (int const samplesPerChannel : {kChunk - 1, kChunk + 1}) {
        TestOutput const other("speaker", 16000, samplesPerChannel);
        EXPECT_EQ(activate(), RC_ERROR);
    }
    speaker.emplace("speaker");
    speaker->setResult("open", RC_ERROR);
    EXPECT_EQ(activate(), RC_ERROR);
    // The producer must not be started by an activation that failed further down.
    EXPECT_EQ(prompt.starts, 0);
}

TEST_F(OutputWrapper, KeepsTheBuffersFilledAndSendsPlayTimesUpstream)
{
    log.setLevel(LL_INFO);
    connect(3);
    // Three chunks fill the buffers, and the other two stay with the producer until playing makes
    // room.
    push(5);
    EXPECT_EQ(speaker->count("write"), 3);
    prompt.close();
    EXPECT_EQ(speaker->play(100), RC_OK);
    EXPECT_EQ(speaker->count("write"), 4);
    // The source is closed, but its fifth chunk is still waiting, so the stream has not ended for
    // the output.
    EXPECT_EQ(speaker->count("endOfData"), 0);
    // The first of these plays lets the fifth chunk be written, the last one empties the speaker.
    for (long long const playTime : {-1, -1, 0, -1})
        EXPECT_EQ(speaker->play(playTime), RC_OK);
    // With nothing left in the output, a report of one more played chunk is an error.
    EXPECT_EQ(manager().announceProcessedData(&*speaker, 1), RC_ERROR);

    EXPECT_EQ(speaker->samples(), numbered(5 * kChunk));
    // A missing time of -1 is replaced by the clock's 5000, while 0 is a valid time. The
    // replacement is logged once for each run of missing times: the first two in a row count once,
    // the last one, after the valid 0, again.
    EXPECT_THAT(prompt.consumptions(),
                ElementsAre(consumed(100), consumed(5000), consumed(5000), consumed(0), consumed(5000)));
    EXPECT_EQ(log.count("will replace invalid timestamp -1"), 2);
    EXPECT_EQ(deactivate(), RC_OK);
    EXPECT_THAT(speaker->calls(), ElementsAre("open", "endOfData", "close"));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(OutputWrapper, PlaysAStreamShorterThanTheBurstAndClosesWithoutAbortingIt)
{
    connect(6);
    // The burst is 3 of 6 buffers, so these two chunks wait until the close shows that no more
    // will come.
    push(2);
    prompt.close();
    EXPECT_EQ(speaker->count("write"), 2);

    EXPECT_EQ(deactivate(), RC_OK);
    // After `endOfData` the output is closed without an `abort` call, but chunks it had not
    // reported as played still go back as aborted.
    EXPECT_THAT(speaker->calls(), ElementsAre("open", "endOfData", "close"));
    EXPECT_THAT(prompt.consumptions(), ElementsAre(aborted(5000), aborted(5000)));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(OutputWrapper, PlaysAWholeStreamThatComesAndGoesDuringEndOfData)
{
    connect(6);
    speaker->during("endOfData", [&] {
        // Limits the hook to the first stream; its own push raises `pushed` to 2, so the second
        // `endOfData` starts nothing more.
        if (pushed == 1) {
            prompt.active = true;
            push(1);
            prompt.close();
        }
    });
    push(1);
    prompt.close();
    // The second stream opened, filled and closed while the wrapper was still inside the call that
    // ended the first, and has to be played without a new announcement.
    EXPECT_EQ(speaker->samples(), numbered(2 * kChunk));
    EXPECT_EQ(speaker->count("endOfData"), 2);
}

TEST_F(OutputWrapper, AStreamEndsWhereItsSourceClosedItThoughTheNextHasBegun)
{
    connect(3);
    // The fourth chunk of the first stream finds the 3 buffers full, so the close comes while it
    // is still waiting.
    push(4);
    prompt.close();
    prompt.active = true;
    push(2);
    EXPECT_EQ(speaker->count("endOfData"), 0);

    // This makes room for the fourth chunk, the last one before the close, so `endOfData` follows
    // at once although two chunks of the next stream are waiting.
    EXPECT_EQ(speaker->play(), RC_OK);
    EXPECT_THAT(speaker->calls(), ElementsAre("open", "endOfData"));
    EXPECT_EQ(speaker->count("write"), 4);
    // Only now does the next stream get a buffer, and since it is still open, no second end is
    // reported.
    EXPECT_EQ(speaker->play(), RC_OK);
    EXPECT_EQ(speaker->count("write"), 5);
    EXPECT_EQ(speaker->count("endOfData"), 1);
}

TEST_F(OutputWrapper, TwoStreamsThatCloseBeforeTheFirstHasPlayedEndOneAfterTheOther)
{
    connect(3);
    push(4);
    prompt.close();
    prompt.active = true;
    push(2);
    prompt.close();

    // The end of the first stream falls between chunks 4 and 5, even though both closes happened
    // before this play.
    EXPECT_EQ(speaker->play(), RC_OK);
    EXPECT_EQ(speaker->count("write"), 4);
    EXPECT_EQ(speaker->count("endOfData"), 1);
    EXPECT_EQ(speaker->play(), RC_OK);
    EXPECT_EQ(speaker->play(), RC_OK);
    EXPECT_EQ(speaker->samples(), numbered(6 * kChunk));
    EXPECT_EQ(speaker->count("endOfData"), 2);
}

TEST_F(OutputWrapper, WritesNothingBeforeTheOutputIsOpenAndForgetsNothing)
{
    create(2);
    // The producer announces while the output is still opening. The chunk must not be written yet,
    // but no further announcement will come for it, so the wrapper has to look for it once the
    // open has succeeded.
    speaker->during("open", [&] {
        push(1);
        EXPECT_EQ(speaker->count("write"), 0);
    });
    ASSERT_EQ(activate(), RC_OK);
    EXPECT_TRUE(speaker->waitForChunks(1));
}

TEST_F(OutputWrapper, MovesToItsWorkerWhenTheOutputAnnouncesFromInsideWrite)
{
    log.setLevel(LL_INFO);
    connect(6);
    // The speaker now reports each chunk as played from inside `write`. Continuing there would
    // nest every write in the one before it.
    speaker->holdChunks(false);
    std::atomic<int> writesHere{0};
    speaker->during("write",
                    [&, here = std::this_thread::get_id()] { writesHere += std::this_thread::get_id() == here; });
    push(100);
    prompt.close();

    ASSERT_TRUE(speaker->waitFor("endOfData"));
    // Only the first write runs on the pushing thread; when it leads back into the wrapper, the
    // remaining 99 move to the worker, in order.
    EXPECT_EQ(writesHere, 1);
    EXPECT_EQ(log.count("Recursion detected, switch to worker Thread mode."), 1);
    EXPECT_EQ(speaker->samples(), numbered(100 * kChunk));
    EXPECT_EQ(prompt.consumptions(), std::vector(100, consumed(5000)));
}

TEST_F(OutputWrapper, WritesAndDiscardsOnlyOnItsWorkerWhenSoConfigured)
{
    create(2, R"("ow_always_use_thread": true)");
    // `here` is captured while the hook is set up, so it names the test's thread.
    speaker->during("write", [here = std::this_thread::get_id()] { EXPECT_NE(std::this_thread::get_id(), here); });
    ASSERT_EQ(activate(), RC_OK);
    push(20);
    for (int n = 0; n < 20; ++n)
        ASSERT_EQ(speaker->play(n), RC_OK);
    EXPECT_EQ(speaker->samples(), numbered(20 * kChunk));

    // A played chunk goes back on the thread that reports it, a refused or discarded one on the worker, also when
    // chunks come while the worker discards, or while it waits for work.
    prompt.returnsHere = 0;
    speaker->setResult("write", RC_ERROR);
    // `onCount` is armed only inside the abort, so it stops the worker at its first count after
    // the refusal, when it looks for chunks to discard.
    speaker->during("abort", [&] { prompt.onCount = [&] { entered.set(), released.wait(); }; });
    push(1);
    ASSERT_TRUE(entered.wait());
    // These four arrive after the worker has counted, so it has to ask again. That makes 20 + 1 +
    // 4 = 25 chunks returned.
    push(4);
    released.set();
    EXPECT_TRUE(eventually([&] { return prompt.consumptions().size() == 25; }));
    // Pushing one at a time makes the worker run out of work between chunks, and each push has to
    // wake it again.
    for (std::size_t returned = 26; returned <= 30; ++returned) {
        push(1);
        EXPECT_TRUE(eventually([&] { return prompt.consumptions().size() == returned; }));
    }
    EXPECT_EQ(prompt.returnsHere, 0);
    EXPECT_EQ(prompt.outstanding(), 0);
}

TEST_F(OutputWrapper, AnAbortBringsEveryChunkHomeAndTheNextStreamWaitsForItsBurst)
{
    connect(4);
    // A single chunk is below the burst of 2, so nothing was fetched or written and the abort has
    // no reason to reach the device.
    push(1);
    EXPECT_EQ(prompt.abort(), RC_OK);
    EXPECT_EQ(speaker->count("abort"), 0);

    // Four chunks go to the device, and the other two stay with the producer. Just the written
    // four come back as aborted, and the second abort finds nothing more to do.
    push(6);
    EXPECT_EQ(prompt.abort(), RC_OK);
    EXPECT_EQ(prompt.abort(), RC_OK);
    EXPECT_EQ(speaker->count("abort"), 1);
    EXPECT_EQ(prompt.consumptions(), std::vector(4, aborted(5000)));
    EXPECT_THAT(log.errors(), IsEmpty());

    // After the abort the burst counts from the start again, so one chunk is not enough.
    push(1);
    EXPECT_EQ(speaker->count("write"), 4);
    push(1);
    EXPECT_EQ(speaker->count("write"), 6);

    // A device that fails leaves the chunks to the wrapper, and their return does not hide the failure.
    speaker->setResult("abort", RC_ERROR);
    EXPECT_EQ(prompt.abort(), RC_ERROR);
    EXPECT_TRUE(log.has("requestAbortProcessing(): cleaning up 2 pending chunks"));
    EXPECT_EQ(prompt.consumptions(), std::vector(6, aborted(5000)));
    EXPECT_EQ(prompt.outstanding(), 0);
}

TEST_F(OutputWrapper, AnAbortOrADisconnectionWaitsForTheWriteInProgress)
{
    connect(2);
    // Each pass makes its own pair of events, and the hook set next replaces the one that refers
    // to the previous pair.
    for (bool const disconnect : {false, true}) {
        Event inWrite;
        Event mayReturn;
        speaker->during("write", [&] { inWrite.set(), mayReturn.wait(); });
        // The push has to come from another thread, because it stays inside the held write until
        // the test releases it.
        auto writer = std::async(std::launch::async, [&] { push(1); });
        ASSERT_TRUE(inWrite.wait());

        // The output itself fails the test if the calls overlap; the pause only gives them the chance.
        auto aborter = std::async(std::launch::async, [&] { return disconnect ? deactivate() : prompt.abort(); });
        EXPECT_EQ(aborter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        mayReturn.set();
        EXPECT_EQ(aborter.get(), RC_OK);
        EXPECT_EQ(prompt.outstanding(), 0);
    }
}

TEST_F(OutputWrapper, AProducerMayBeginItsNextStreamFromInsideTheAbort)
{
    // The new chunk is pushed while the abort is still handing the old one back. It belongs to the
    // next stream, so the abort must not sweep it up.
    prompt.onReturn = [&] { push(1); };
    connect(2);
    push(1);
    EXPECT_EQ(prompt.abort(), RC_OK);
    ASSERT_TRUE(speaker->waitForChunks(2));
    EXPECT_EQ(speaker->samples(), numbered(2 * kChunk));
}

TEST_F(OutputWrapper, AProducerMayAbortWhenAChunkComesBackFromInsideWrite)
{
    // Here the abort comes from the very thread that is inside `write`. Waiting for that write to
    // finish, as an abort from another thread does, would wait forever.
    prompt.onReturn = [&] {
        EXPECT_EQ(prompt.abort(), RC_OK);
        push(1);
    };
    connect(2);
    speaker->holdChunks(false);
    push(1);
    ASSERT_TRUE(speaker->waitForChunks(2));
    EXPECT_THAT(speaker->calls(), ElementsAre("open", "abort"));
}

TEST_F(OutputWrapper, ADisconnectionLetsAChunkThatIsOnItsWayBackArrive)
{
    // Holds the returning chunk between the wrapper and the end of the producer's call.
    prompt.onReturn = [&] { entered.set(), released.wait(); };
    connect(2);
    push(1);
    auto player = std::async(std::launch::async, [&] { return manager().announceProcessedData(&*speaker, 42); });
    ASSERT_TRUE(entered.wait());
    auto remover = std::async(std::launch::async, [&] { return speaker->remove(); });
    // The output can be closed while the chunk is on its way, but the removal returns only after
    // the producer's call has finished.
    EXPECT_TRUE(speaker->waitFor("close"));
    EXPECT_EQ(remover.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);

    released.set();
    EXPECT_EQ(player.get(), RC_OK);
    EXPECT_EQ(remover.get(), RC_OK);
    // The chunk was played before the removal began, so it keeps its own time and must not also be
    // reported as aborted.
    EXPECT_THAT(prompt.consumptions(), ElementsAre(consumed(42)));
}

TEST_F(OutputWrapper, RemovalWhilePlayingAbortsAndClosesTheOutput)
{
    connect(2);
    push(3);
    // A push during the close must not reach the output any more, so the number of writes stays at
    // 2.
    speaker->during("close", [&] { push(1); });
    EXPECT_EQ(speaker->remove(), RC_OK);
    EXPECT_THAT(speaker->calls(), ElementsAre("open", "abort", "close"));
    EXPECT_EQ(speaker->count("write"), 2);
    EXPECT_EQ(prompt.stops, 1);
    // Only the two written chunks were lent out and come back; the others never left the producer.
    EXPECT_EQ(prompt.consumptions(), std::vector(2, aborted(5000)));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(OutputWrapper, ARefusedWriteEndsTheStreamWithOneErrorAndTheNextStreamPlays)
{
    connect(3);
    push(4);
    speaker->setResult("write", RC_ERROR);
    // Playing the first chunk makes the wrapper write the fourth, which is refused. The report
    // itself was fine, so it still succeeds.
    EXPECT_EQ(speaker->play(7), RC_OK);
    EXPECT_THAT(speaker->calls(), ElementsAre("open", "abort"));
    push(2);
    prompt.close();
    // The refused write counts as the fourth; the two later chunks of the same stream are
    // discarded without being tried.
    EXPECT_EQ(speaker->count("write"), 4);
    // One chunk was played, two were waiting in the device, one was refused and two were discarded
    // afterwards: six in all, each returned once.
    EXPECT_THAT(prompt.consumptions(),
                ElementsAre(consumed(7), aborted(5000), aborted(5000), aborted(5000), aborted(5000), aborted(5000)));
    EXPECT_THAT(log.errors(), ElementsAre("requestChunksAndWrite(): handing data to customer failed."));

    speaker->setResult("write", RC_OK);
    // A new stream gives the output another chance at once, without any time having passed.
    prompt.active = true;
    push(2);
    EXPECT_EQ(speaker->count("write"), 6);
    EXPECT_EQ(prompt.outstanding(), 2);
    EXPECT_EQ(log.errors().size(), 1U);
    EXPECT_EQ(deactivate(), RC_OK);
    EXPECT_EQ(prompt.outstanding(), 0);
}

TEST_F(OutputWrapper, ARefusedStreamThatNeverEndsPlaysAgainOnceTheOutputHasHadTimeToRecover)
{
    log.setLevel(LL_INFO);
    connect(2);
    speaker->setResult("write", RC_ERROR);
    // The first chunk is refused at 5000, and the other two are discarded without a write.
    push(3);

    // A try that the output refuses is the same loss: it goes back quietly, and the next try waits as long again.
    clock.advance(AudioOutputWrapper::kRecoveryMs);
    push(1);
    // The second try at 5500 was refused too, so the wait began anew. One millisecond before it is
    // over, the chunk is discarded unasked and the count stays at 2.
    clock.advance(AudioOutputWrapper::kRecoveryMs - 1);
    push(1);
    EXPECT_EQ(speaker->count("write"), 2);

    speaker->setResult("write", RC_OK);
    clock.advance(1);
    push(2);
    // Five chunks are lost by now, so what the speaker accepts begins with the chunk of index 5.
    ASSERT_EQ(speaker->samples(), numbered(2 * kChunk, 5 * kChunk));
    EXPECT_EQ(speaker->play(1), RC_OK);
    EXPECT_EQ(speaker->play(2), RC_OK);
    push(1);
    EXPECT_EQ(speaker->count("write"), 5);
    // The times trace the losses: three at 5000, the refused retry at 5500 and the early chunk at
    // 5999, followed by the two that were played.
    EXPECT_THAT(prompt.consumptions(), ElementsAre(aborted(5000), aborted(5000), aborted(5000), aborted(5500),
                                                   aborted(5999), consumed(1), consumed(2)));
    EXPECT_THAT(log.errors(), ElementsAre("requestChunksAndWrite(): handing data to customer failed."));
    EXPECT_TRUE(log.has("requestChunksAndWrite(): customer takes data again."));
}

TEST_F(OutputWrapper, AnOutputThatGoesOnRefusingLogsOneErrorUntilItTakesDataAgain)
{
    log.setLevel(LL_INFO);
    connect(2);
    speaker->setResult("write", RC_ERROR);

    // Each stream's write is a retry of the same loss, also when it is the first of its stream; only the first refusal
    // is news, to the log and to the producer.
    std::vector<ResultCode> announced;
    // The clock never moves here, so what permits each retry is the beginning of a new stream, not
    // the time that has passed.
    for (int stream = 0; stream < 3; ++stream) {
        prompt.active = true;
        announced.push_back(prompt.push(numbered(kChunk)));
        announced.push_back(prompt.close());
    }
    // The producer learns of the loss once, from its first push. Later refusals of the same loss
    // answer RC_OK, although each stream's chunk really was written and refused again.
    EXPECT_THAT(announced, ElementsAre(RC_ERROR, RC_OK, RC_OK, RC_OK, RC_OK, RC_OK));
    EXPECT_EQ(speaker->count("write"), 3);
    EXPECT_THAT(log.errors(), ElementsAre("requestChunksAndWrite(): handing data to customer failed."));

    speaker->setResult("write", RC_OK);
    for (int stream = 0; stream < 2; ++stream) {
        prompt.active = true;
        push(1);
        prompt.close();
        EXPECT_EQ(speaker->play(), RC_OK);
    }
    // The recovery is logged with the first write that succeeds, and not again for the second
    // stream.
    EXPECT_EQ(log.count("customer takes data again."), 1);
    EXPECT_EQ(log.errors().size(), 1U);
    EXPECT_EQ(prompt.outstanding(), 0);
}

// `nextClosed` decides whether the next stream is also closed inside the abort, so that its end
// may be due before the refused stream is dealt with.
struct sRestart
{
    char const* name;
    char const* settings;
    bool nextClosed;

    // Lets the test framework print the case by its name instead of dumping the raw bytes of the
    // struct.
    friend std::ostream& operator<<(std::ostream& out, sRestart const& restart) { return out << restart.name; }
};

class RefusedStreamRestart : public OutputWrapper, public testing::WithParamInterface<sRestart>
{};

TEST_P(RefusedStreamRestart, ASourceThatEndsAndRestartsDuringTheAbortOfARefusedStreamLosesNothingOfTheNext)
{
    create(3, GetParam().settings);
    ASSERT_EQ(activate(), RC_OK);
    push(1);
    // With a worker the first write may still be pending here, and setting the error too early
    // would refuse the wrong chunk.
    ASSERT_TRUE(speaker->waitForChunks(1));
    speaker->setResult("write", RC_ERROR);

    // The refused stream ends with the one chunk after the refused one, and the next follows at once.
    speaker->during("abort", [&, once = std::make_shared<std::atomic<bool>>()] {
        // The hook must act once even if the output is aborted again. An atomic cannot be copied,
        // so a shared pointer keeps the lambda copyable and gives all copies the same flag.
        if (once->exchange(true))
            return;
        speaker->setResult("write", RC_OK);
        // Chunk 2 still belongs to the refused stream, while 3 and 4, pushed after the close,
        // belong to the next. The wrapper has to stop discarding exactly at that border.
        push(1);
        prompt.close();
        prompt.active = true;
        push(2);
        if (GetParam().nextClosed)
            prompt.close();
    });
    push(1);
    EXPECT_TRUE(speaker->waitForChunks(3));
    // Chunk 0 was accepted before the refusal, and 3 and 4 after it. Chunk 0, the refused 1 and
    // the leftover 2 come back as aborted, so 2 chunks remain with the speaker.
    EXPECT_EQ(speaker->chunks(),
              (std::vector{numbered(kChunk), numbered(kChunk, 3 * kChunk), numbered(kChunk, 4 * kChunk)}));
    EXPECT_EQ(prompt.consumptions(), std::vector(3, aborted(5000)));
    EXPECT_EQ(prompt.outstanding(), 2);
    if (GetParam().nextClosed) {
        EXPECT_TRUE(speaker->waitFor("endOfData"));
    } else {
        // The refused stream gets no `endOfData` although its source closed it, and the next one
        // is still open.
        EXPECT_EQ(speaker->count("endOfData"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(OutputWrapper, RefusedStreamRestart,
                         testing::Values(sRestart{"NextLeftOpen", R"("ow_start_burst": 50)", false},
                                         sRestart{"NextClosed", R"("ow_start_burst": 50)", true},
                                         sRestart{"NextClosedOnTheWorker", R"("ow_always_use_thread": true)", true}),
                         [](testing::TestParamInfo<sRestart> const& restart) { return restart.param.name; });

TEST_F(OutputWrapper, OneThreadAtATimeFetchesTheRestOfARefusedStream)
{
    connect(2);
    speaker->setResult("write", RC_ERROR);
    push(1);

    // While this thread counts what to discard, another brings more.
    prompt.onCount = [&] { std::async(std::launch::async, [&] { push(1); }).wait(); };
    push(1);
    EXPECT_EQ(prompt.outstanding(), 0);
    // The chunk refused first, the one pushed here and the one from the other thread.
    EXPECT_EQ(prompt.consumptions(), std::vector(3, aborted(5000)));
    EXPECT_THAT(log.errors(), ElementsAre("requestChunksAndWrite(): handing data to customer failed."));
}

TEST_F(OutputWrapper, ADisconnectionAfterARefusedWriteDoesNotAbortAgain)
{
    connect(2);
    speaker->setResult("write", RC_ERROR);
    // The first chunk is refused and causes the abort; the second is discarded. The disconnection
    // finds nothing left in the output and only closes it.
    push(2);
    EXPECT_EQ(deactivate(), RC_OK);
    EXPECT_THAT(speaker->calls(), ElementsAre("open", "abort", "close"));
    EXPECT_EQ(prompt.outstanding(), 0);
    EXPECT_EQ(prompt.consumptions(), std::vector(2, aborted(5000)));
}

TEST_F(OutputWrapper, WithoutAStartBurstEachStreamEndsOnce)
{
    log.setLevel(LL_INFO);
    // A burst of 0 still requires one chunk. If an empty announcement counted as a start, each one
    // would begin a stream without data and end it at once.
    create(3, R"("ow_start_burst": 0)");
    ASSERT_EQ(activate(), RC_OK);
    for (int stream = 1; stream <= 2; ++stream) {
        prompt.active = true;
        push(2);
        prompt.close();
        EXPECT_EQ(speaker->play(), RC_OK);
        EXPECT_EQ(speaker->play(), RC_OK);

        // Announcements that bring nothing begin no stream.
        EXPECT_EQ(prompt.source().announceChunksAvailable(), RC_OK);
        EXPECT_EQ(prompt.source().announceChunksAvailable(), RC_OK);
        // Exactly one end for each stream, however many announcements follow it.
        EXPECT_EQ(speaker->count("endOfData"), stream);
    }
    EXPECT_EQ(speaker->samples(), numbered(4 * kChunk));
    EXPECT_EQ(log.count("while doing endOfData notification"), 0);
}

TEST_F(OutputWrapper, AChunkWithoutSamplesGoesStraightBack)
{
    struct ByteProducer : TestProducer
    {
        ByteProducer() : TestProducer("bytes", pcm(16000, kChunk)) {}
        // This local producer goes before the fixture's speaker, so it has to leave the scenario
        // while its overrides and its chunk still exist.
        ~ByteProducer() override { leaveScenarios(); }

        // `lent` is never reset, so just one chunk is offered.
        int requestChunksAvailable(int /*sourceIndex*/) override { return lent == nullptr ? 1 : 0; }
        ResultCode requestAudioChunk(int /*sourceIndex*/, IAudioChunk const*& chunk) override
        {
            return chunk = lent = &unusable, RC_OK;
        }
        ResultCode announceReturnedAudioChunk(int /*sourceIndex*/, IAudioChunk const* chunk) override
        {
            return toResult(chunk == lent);
        }

        // Default constructed and never given any samples, so there is nothing in it to write.
        AudioChunkImpl unusable;
        IAudioChunk const* lent = nullptr;
    } bytes;
    speaker.emplace("speaker");
    ASSERT_TRUE(run({chain("play", {"bytes", "speaker"})}));
    // The announcement reports the failure, and the chunk goes back within the same call with
    // `kNoTimeStamp` rather than the clock's time.
    EXPECT_EQ(bytes.source().announceChunksAvailable(), RC_ERROR);
    EXPECT_THAT(bytes.consumptions(), ElementsAre(aborted(kNoTimeStamp)));
    EXPECT_EQ(speaker->count("write"), 0);
}

} // namespace
} // namespace velora::test
