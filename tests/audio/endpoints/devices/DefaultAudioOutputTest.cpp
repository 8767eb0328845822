/*
 * Plays numbered packages from a test producer through DefaultAudioOutput into scripted speakers,
 * then compares the calls the speaker saw, the consumption reports the producer got and the lines
 * that were logged. Some tests make the output the sink of a configured scenario, others construct
 * it directly. A package goes in by push(), and its report comes back when the speaker plays it or
 * when an abort, a loss or a disconnection returns it. Tests about overlapping threads hold one
 * thread inside a scripted call or a report by means of `entered` and `proceed`; the two race
 * tests leave the overlap to chance over 150 streams.
 */
#include "audio/endpoints/DefaultAudioOutput.h"

#include "audio/endpoints/AudioOutputWrapper.h"
#include "tests/audio/endpoints/devices/DeviceFixture.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/TestInput.h"
#include "tests/support/TestProducer.h"

#include <future>

namespace velora::test {
namespace {

using namespace audio;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr auto kAborted = IAudioSource::CT_ABORTED;
// Ends in a comma because configureDevice() puts the keys directly in front of those of
// formatJson().
std::string const kOpenForEachPlayback = R"("open_close_for_each_playback": true, )";

/// Does something of the test's inside the played callback, as a prompt player does that begins its next prompt there.
class ReactingProducer : public TestProducer
{
public:
    ReactingProducer() : TestProducer("producer", pcm(kRate, kFrames)) {}
    // Leaves in this body because reaction_ and armed_, which the override below uses, are
    // destroyed as soon as it has ended.
    ~ReactingProducer() override { leaveScenarios(); }

    ResultCode announceSuccessorsAudioChunkConsumption(int index, long long time,
                                                       IAudioSource::eConsumptionType type) override
    {
        // The base handles the report first, so a reaction that pushes or aborts finds this chunk
        // already dealt with.
        ResultCode const result = TestProducer::announceSuccessorsAudioChunkConsumption(index, time, type);
        // The exchange disarms before the reaction runs. A reaction that aborts can cause further
        // reports while it is still running, and those must not start it a second time.
        if (armed_.exchange(false))
            reaction_();
        return result;
    }

    void onNextConsumption(std::function<void()> reaction)
    {
        // Stored before the flag is set: the report may come on another thread, and seeing armed_
        // as true is what guarantees that thread the complete function. For the same reason a new
        // reaction must not be set while an earlier one is armed or running.
        reaction_ = std::move(reaction);
        armed_ = true;
    }

private:
    std::function<void()> reaction_;
    std::atomic<bool> armed_{false};
};

class DeviceOutput : public DeviceTest
{
protected:
    // Hides the base's overload and fixes the chain to producer and device. The sink has to be
    // called "device", the name that configureDevice() gives to the module it configures.
    ResultCode activate(std::string const& keys = "")
    {
        return DeviceTest::activate("producer", "device", "DefaultAudioOutput", keys);
    }

    /// Pushes the next `count` packages.
    void push(int count)
    {
        producer.active = true;
        for (; count > 0; --count)
            producer.push(package(pushed++));
    }

    // Polls instead of looking once, since the call that closes the device may be running on
    // another thread than the test's.
    [[nodiscard]] bool speakerCloses() const
    {
        return eventually([&] { return !speaker.isOpen(); });
    }

    /// 150 streams of 1 to 4 packages while a device thread plays whatever `play` finds; every `abortEvery`th stream
    /// is aborted, the others closed, and every seventh the scenario is started again. `prepare` sets each round up.
    template <class Prepare, class Play>
    void raceStreams(int abortEvery, Prepare prepare, Play play)
    {
        // Tells the device thread to stop. It is atomic because the two threads share it without a
        // lock.
        std::atomic<bool> done{false};
        std::thread device([&] {
            while (!done) {
                if (!play())
                    std::this_thread::yield();
                clock.advance(1);
            }
        });
        for (int round = 0; round < 150; ++round) {
            prepare(round);
            // Lengths run 1, 2, 3, 4 and start over. With the three buffers that configureDevice()
            // sets, a stream of four has one package more than the device can hold at once.
            push(1 + round % 4);
            if (round % abortEvery == 0)
                producer.abort();
            else
                producer.close();
            // Comes straight after the close or abort, so a disconnection can meet a stream whose
            // end is still in the device. With `abortEvery` 5, round 7 restarts after a close and
            // round 35 after an abort.
            if (round % 7 == 0) {
                EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
                EXPECT_EQ(manager().activateScenario("s"), RC_OK);
            }
        }
        done = true;
        // Joined before the last deactivation, so nothing is played from here on. Whatever the
        // device still holds must come back through the disconnection, or outstanding() stays
        // above 0.
        device.join();

        EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
        EXPECT_EQ(producer.outstanding(), 0);
    }

    // Index of the next package for the whole test, not for one stream, so that the samples played
    // over several streams can be compared with one numbered() run.
    int pushed = 0;
    // Both events are declared before the producer, whose reactions use them, and so are destroyed
    // after it.
    Event entered;
    Event proceed;
    ReactingProducer producer;
    ResultCode result = RC_OK;
};

TEST_F(DeviceOutput, KeepsItsBuffersFilledAndTellsWhenEachWasPlayed)
{
    ASSERT_EQ(activate(R"("pal_audio_platform_bitmask": 5, )"), RC_OK);
    auto const p = speaker.parameters();
    EXPECT_THAT((std::vector{p.platformBitmask, p.channelCount, p.sampleRate, p.bufferCount, p.samplesPerChannel,
                             p.sampleFormat, p.access}),
                ElementsAre(5, 1, kRate, 3, kFrames, 0x30000, 1));

    push(4);
    producer.close();
    // Three buffers take three of the four packages; the fourth waits until the first play() below
    // frees a buffer.
    EXPECT_EQ(speaker.pending(), 3);
    // The last time is the largest that fits into 32 unsigned bits, and has to arrive in the
    // report unchanged rather than as a negative number.
    for (long long const time : {1010LL, 1020LL, 1030LL, 0xFFFFFFFFLL}) {
        clock.set(time);
        EXPECT_TRUE(speaker.play());
    }
    EXPECT_EQ(speaker.played(), numbered(4 * kFrames));
    EXPECT_EQ(producer.consumptions(), (std::vector<sConsumption>{{1010}, {1020}, {1030}, {0xFFFFFFFF}}));

    EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
    // EndOfStream follows the fourth Write although the producer closed when only three packages
    // were in the device: the end waits for the package still queued. Abort and Close come from
    // the deactivation, since in this mode a stream that has been played out leaves the device
    // open.
    EXPECT_EQ(speaker.calls(), "Open Write Write Write Write EndOfStream Abort Close");
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(DeviceOutput, FailingCallsGiveTheReason)
{
    // The host's answer to the configured "device_name" callback. Neither scripted speaker has
    // this name, so opening fails and the activation with it.
    chosenDevice = "missing";
    EXPECT_NE(activate(), RC_OK);
    EXPECT_TRUE(log.has(
        R"(DefaultAudioOutput::openAudioDevice_(): [dev="missing"]: unable to open audio output device: no such device)"));

    Array<short> const samples(kFrames);
    DefaultAudioOutput output("direct", "card", result, kRate, kFrames, 1, 2);
    EXPECT_EQ(output.write(samples), RC_ERROR) << "not open";
    ASSERT_EQ(output.open(), RC_OK);
    // The device is open at this point, so it is the empty data that is refused.
    EXPECT_EQ(output.write({}), RC_ERROR);

    // "Abort" stands here twice because close() also aborts the device before closing it, and has
    // to pass on a failure of that step. "Write" comes last because the checks after the loop look
    // at the state that a refused write leaves behind.
    std::pair<char const*, std::function<ResultCode()>> const calls[] = {
        {"EndOfStream", [&] { return output.endOfData(); }},
        {"Abort", [&] { return output.abort(); }},
        {"Abort", [&] { return output.close(); }},
        {"Close", [&] { return output.close(); }},
        {"Write", [&] { return output.write(samples); }}};
    for (auto const& [name, call] : calls) {
        log.clear();
        // Asked for on every turn because the call of the turn before may have closed the device.
        // On a device that is still open it has to succeed as well.
        ASSERT_EQ(output.open(), RC_OK);
        speaker.fail(name);
        EXPECT_EQ(call(), RC_ERROR) << name;
        EXPECT_TRUE(log.has("failed: scripted failure")) << name;
        speaker.fail(name, false);
    }

    // The refused write has cost no buffer, and closed the device that refused it.
    EXPECT_FALSE(speaker.isOpen());
    ASSERT_EQ(output.open(), RC_OK);
    // The output has two buffers and nothing is played, so two writes fit and the third must fail.
    // Had the refused write in the loop kept its buffer, the second write here would fail already.
    EXPECT_EQ(output.write(samples), RC_OK);
    EXPECT_EQ(output.write(samples), RC_OK);
    EXPECT_EQ(output.write(samples), RC_ERROR);
    EXPECT_TRUE(log.has("no free buffers available."));
}

/// As a host does that drives the output itself.
TEST_F(DeviceOutput, ACloseClosesWhatIsOpenInEitherMode)
{
    Array<short> const samples(kFrames);
    for (bool const openClose : {false, true}) {
        SCOPED_TRACE(openClose);
        DefaultAudioOutput output("direct", "card", result, kRate, kFrames, 1, 2, 0, openClose, &manager());
        ASSERT_EQ(output.open(), RC_OK);
        ASSERT_EQ(output.write(samples), RC_OK);
        EXPECT_TRUE(speaker.play());
        // endOfData() was not called, so the closing is left to close() even when the device is
        // opened for each playback. The second close() finds nothing open and still succeeds.
        EXPECT_EQ(output.close(), RC_OK);
        EXPECT_FALSE(speaker.isOpen());
        EXPECT_EQ(output.close(), RC_OK);
    }
}

TEST_F(DeviceOutput, AnAbortReturnsEveryChunkEvenIfTheDeviceDoesNot)
{
    ASSERT_EQ(activate(), RC_OK);
    push(2);
    EXPECT_EQ(producer.abort(), RC_OK);
    EXPECT_THAT(log.errors(), IsEmpty());

    // From here on the speaker keeps its chunks when it is aborted. Two of the three buffers stay
    // with it, hence the "1/3" in the error, and the output reports those two chunks to the
    // producer itself.
    speaker.clings = true;
    push(2);
    EXPECT_EQ(producer.abort(), RC_OK);
    EXPECT_THAT(
        log.errors(),
        ElementsAre(
            R"(DefaultAudioOutput::abort(): [dev="card"]: only 1/3 audio buffers available after Vantrel_PAL_AudioOut_Abort().)"));
    EXPECT_EQ(log.count("simulating missing announcement"), 2);

    // The speaker now reports the two chunks late. Both were already announced as aborted, so
    // these reports are dropped and the producer's list stays at 2 + 2 = 4 entries instead of
    // growing to 6.
    EXPECT_TRUE(speaker.play() && speaker.play());
    EXPECT_EQ(log.count("dumping obsolete announcement"), 2);
    EXPECT_EQ(producer.consumptions(), std::vector<sConsumption>(4, {1000, kAborted}));
}

/// A device that refuses writes, as a lost one does, until the test lets it come back.
class RefusingDevice : public DeviceOutput
{
protected:
    void refuseMidStreamAndComeBack(std::string const& keys)
    {
        ASSERT_EQ(activate(keys), RC_OK);
        push(4);
        // Set after three packages have been accepted. The play() below frees a buffer, the fourth
        // package is written into it from within that report, and this is the write that fails.
        speaker.fail("Write");
        clock.set(2000);
        EXPECT_TRUE(speaker.play());
        EXPECT_TRUE(speakerCloses());
        // Still the same stream, since the producer has not closed it. These two packages must
        // come back as aborted and must not open the device again.
        push(2);
        producer.close();

        // The one that was played, then those in the device, the refused one and the rest of the stream.
        std::vector<sConsumption> expected(6, {2000, kAborted});
        // Of the six, one was played, two were in the device, one was refused and two were pushed
        // after the loss: 1 + 2 + 1 + 2.
        expected[0] = {2000};
        EXPECT_EQ(producer.consumptions(), expected);
        EXPECT_THAT(
            log.errors(),
            ElementsAre(
                R"(DefaultAudioOutput::write(): [dev="card"]: Vantrel_PAL_AudioOut_Write() failed: scripted failure)"));

        speaker.fail("Write", false);
        push(2);
        producer.close();
        EXPECT_TRUE(speaker.play() && speaker.play());
        EXPECT_EQ(producer.consumptions().size(), 8U);
        EXPECT_EQ(producer.outstanding(), 0);
        // rfind() with position 0 tests how the calls begin. What follows the last EndOfStream
        // depends on the mode: a device opened for each playback is then aborted and closed, the
        // other stays open.
        EXPECT_EQ(
            speaker.calls().rfind("Open Write Write Write Write Abort Abort Close Open Write Write EndOfStream", 0), 0U)
            << speaker.calls();
    }
};

TEST_F(RefusingDevice, EndsTheStreamAndTheNextStreamOpensTheDeviceAnew)
{
    refuseMidStreamAndComeBack("");
}

TEST_F(RefusingDevice, EndsTheStreamAndTheNextStreamOpensTheDeviceAnewAlsoWhenItIsOpenedForEachPlayback)
{
    refuseMidStreamAndComeBack(kOpenForEachPlayback);
}

TEST_F(RefusingDevice, ThatWasLostBetweenTwoStreamsIsOpenedAnewForTheNext)
{
    ASSERT_EQ(activate(), RC_OK);
    push(1);
    producer.close();
    EXPECT_TRUE(speaker.play());

    speaker.fail("Write");
    // The write failure ends at the moment the device is opened again, so the first write of the
    // new stream is refused and everything after the reopening is accepted.
    speaker.during("Open", [&] { speaker.fail("Write", false); });
    push(2);
    producer.close();
    EXPECT_TRUE(speaker.play() && speaker.play());
    // All three packages count as played and no error is logged, because the refused package is
    // written once more to the reopened device. The calls show it: one Write before the Abort, two
    // after the second Open.
    EXPECT_EQ(producer.consumptions(), std::vector<sConsumption>(3, {1000}));
    EXPECT_EQ(speaker.calls(), "Open Write EndOfStream Write Abort Close Open Write Write EndOfStream");
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(RefusingDevice, RacesWithReportsAbortsAndDisconnectionsAndLosesNoChunk)
{
    ASSERT_EQ(activate(kOpenForEachPlayback), RC_OK);
    raceStreams(
        5, [&](int round) { speaker.fail("Write", round % 3 == 1); }, [&] { return speaker.play(); });
    // "buffers available" matches both the complaint about buffers missing after an abort and the
    // one about having no free buffer. "obsolete" would betray a chunk that was reported twice.
    for (char const* complaint : {"buffers available", "obsolete", "pending chunks"})
        EXPECT_EQ(log.count(complaint), 0) << complaint;
}

TEST_F(RefusingDevice, ThatCannotBeOpenedAgainLogsOneErrorPerLossNamingTheCallThatFailed)
{
    ASSERT_EQ(activate(), RC_OK);
    push(1);
    producer.close();
    EXPECT_TRUE(speaker.play());

    // The first stream finds the device lost and cannot open it again; the others find it closed, as the first left
    // it, and try it again.
    speaker.fail("Write");
    speaker.fail("Open");
    std::vector<std::string> const lost{
        R"(DefaultAudioOutput::write(): [dev="card"]: Vantrel_PAL_AudioOut_Write() failed: scripted failure)"};
    std::vector<std::string> const refused{
        R"(DefaultAudioOutput::openAudioDevice_(): [dev="card"]: unable to open audio output device: scripted failure)"};
    for (int stream = 0; stream < 3; ++stream) {
        SCOPED_TRACE(stream);
        log.clear();
        push(2);
        EXPECT_EQ(producer.close(), RC_OK);
        // The refused write is a mere warning, because reopening may still save the stream; the
        // failed reopening is the error. Later streams find the device closed, and their failed
        // attempts appear at neither level.
        EXPECT_EQ(log.errors(), stream == 0 ? refused : std::vector<std::string>{});
        EXPECT_EQ(log.warnings(), stream == 0 ? lost : std::vector<std::string>{});
    }
    // One package played at the start and three streams of two: 1 + 3 * 2 = 7, so the refused
    // streams gave their packages back too.
    EXPECT_EQ(producer.consumptions().size(), 7U);
    EXPECT_EQ(producer.outstanding(), 0);
}

/// A device that is lost while it plays, as one on a sound server that dies.
class LostDevice : public DeviceOutput
{
protected:
    /// Loses the device while it holds three chunks and the producer has `waiting` more, and then plays a stream.
    void loseWhilePlaying(std::string const& keys, int waiting)
    {
        ASSERT_EQ(activate(keys), RC_OK);
        // Three go into the device and the rest wait. The play() below consumes the first and lets
        // the fourth in, which leaves three in the device and `waiting` in the queue when it is
        // lost.
        push(4 + waiting);
        clock.set(2000);
        EXPECT_TRUE(speaker.play());
        speaker.lose();
        EXPECT_TRUE(speakerCloses());
        producer.close();

        // Only the one that was played counts as consumed.
        std::vector<sConsumption> expected(4 + waiting, {2000, kAborted});
        // With `waiting` at 2 there are six reports: the first is consumed, the three held and the
        // two queued are aborted.
        expected[0] = {2000};
        EXPECT_EQ(producer.consumptions(), expected);
        EXPECT_THAT(
            log.errors(),
            ElementsAre(
                R"(DefaultAudioOutput::fpPackagePlayed_(): [dev="card"]: audio output device lost, what it held goes back unplayed: scripted failure)"));
        EXPECT_THAT(log.warnings(), IsEmpty());

        push(2);
        producer.close();
        EXPECT_TRUE(speaker.play() && speaker.play());
        EXPECT_EQ(producer.consumptions().size(), 6U + waiting);
        EXPECT_EQ(producer.outstanding(), 0);
        // The Open belongs to the stream pushed after the loss; the rest of the lost stream did
        // not cause one.
        EXPECT_NE(speaker.calls().find("Abort Close Open Write Write EndOfStream"), std::string::npos)
            << speaker.calls();
        EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
        EXPECT_THAT(log.warnings(), IsEmpty());
    }
};

TEST_F(LostDevice, HandsBackWhatItHeldAsAbortedAndIsClosedAtOnce)
{
    loseWhilePlaying("", 0);
}

TEST_F(LostDevice, HandsBackWhatItHeldAsAbortedAndIsClosedAtOnceAlsoWhenItIsOpenedForEachPlayback)
{
    loseWhilePlaying(kOpenForEachPlayback, 0);
}

TEST_F(LostDevice, RefusesTheRestOfTheStreamWithoutAnotherError)
{
    loseWhilePlaying("", 2);
}

/// A sound server that stays away for many periods of the wrapper's retry, under a host input that streams on.
TEST_F(LostDevice, ThatStaysLostLogsOneErrorTriesAgainQuietlyAndSaysWhenItTakesDataAgain)
{
    // The failed retries are logged at this level and are counted below.
    log.setLevel(common::logging::LL_INFO);
    configureDevice("host", "device", "DefaultAudioOutput", "");
    TestInput host("host", kRate, kFrames);
    ASSERT_EQ(manager().activateScenario("s"), RC_OK);
    ASSERT_TRUE(host.waitFor("startCapture"));

    // Each package comes a retry period after the last, once the one before has gone all the way.
    host.during("read", [&] { clock.advance(AudioOutputWrapper::kRecoveryMs); });
    int fed = 0;
    auto const feed = [&] { EXPECT_EQ(host.feed(package(fed++)), RC_OK); };
    for (int i = 0; i < 3; ++i)
        feed();
    ASSERT_TRUE(eventually([&] { return speaker.pending() == 3; }));

    // Opening has to fail before the device is lost, or a retry in between could succeed.
    speaker.fail("Open");
    speaker.lose();
    ASSERT_TRUE(speakerCloses());
    constexpr int kRetries = 12;
    char const* const refusedOpen = "unable to open audio output device: scripted failure";
    for (int retry = 1; retry <= kRetries; ++retry) {
        feed();
        // Waits for the refusal number `retry` before the next package is fed. This keeps packages
        // and attempts in step, one attempt for each package.
        ASSERT_TRUE(log.waitFor(refusedOpen, retry));
    }
    speaker.fail("Open", false);
    feed();
    // Just the package that reopened the device is in it. The three that were held at the loss are
    // not played again.
    ASSERT_TRUE(eventually([&] { return speaker.pending() == 1; }));
    EXPECT_TRUE(speaker.play());

    EXPECT_THAT(
        log.errors(),
        ElementsAre(
            R"(DefaultAudioOutput::fpPackagePlayed_(): [dev="card"]: audio output device lost, what it held goes back unplayed: scripted failure)"));
    EXPECT_THAT(log.warnings(), IsEmpty());
    auto const lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](LogCapture::sLine const& line) {
                                return line.level == common::logging::LL_INFO &&
                                       line.text.find(refusedOpen) != std::string::npos;
                            }),
              kRetries);
    EXPECT_EQ(log.count("audio output device takes data again."), 1);
    EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
}

TEST_F(DeviceOutput, IsOpenFromTheFirstWriteUntilTheStreamIsPlayedOutOrAborted)
{
    ASSERT_EQ(activate(kOpenForEachPlayback), RC_OK);
    EXPECT_FALSE(speaker.isOpen());
    push(2);
    producer.close();
    EXPECT_TRUE(speaker.play() && speaker.isOpen());
    // The end of the stream is known by now, so the report of its last package closes the device.
    EXPECT_TRUE(speaker.play() && speakerCloses());
    EXPECT_EQ(speaker.calls(), "Open Write Write EndOfStream Abort Close");

    // Played before its end is known.
    push(1);
    EXPECT_TRUE(speaker.play() && speaker.isOpen());
    // Here the last report came before the end, so it could not close the device, and the
    // producer's close() has to.
    producer.close();
    EXPECT_FALSE(speaker.isOpen());

    // The name is asked for again at the next opening, so the new stream goes to the other speaker
    // without a new configuration.
    chosenDevice = "other";
    push(2);
    producer.abort();
    EXPECT_EQ(otherSpeaker.calls(), "Open Write Write Abort Abort Close");
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(DeviceOutput, AStreamThatBeginsInsideTheLastReportKeepsTheDeviceOpen)
{
    ASSERT_EQ(activate(kOpenForEachPlayback), RC_OK);
    push(1);
    producer.close();
    // The first stream has ended, so its last report would close the device. The package written
    // from inside that report must prevent this, hence no Abort or Close among the calls.
    producer.onNextConsumption([&] { push(1); });
    EXPECT_TRUE(speaker.play() && speaker.play());
    EXPECT_EQ(speaker.played(), numbered(2 * kFrames));
    EXPECT_EQ(speaker.calls(), "Open Write EndOfStream Write");
}

TEST_F(DeviceOutput, AWriteWaitsUntilTheLastReportHasClosedTheDevice)
{
    ASSERT_EQ(activate(kOpenForEachPlayback), RC_OK);
    // Holds the device thread in the middle of closing, while the writer starts the next stream.
    speaker.during("Close", [&] { entered.set(), proceed.wait(); });
    push(1);
    producer.close();
    auto device = std::async(std::launch::async, [&] { speaker.play(); });
    ASSERT_TRUE(entered.wait());

    auto writer = std::async(std::launch::async, [&] { push(1); });
    EXPECT_TRUE(eventually([&] { return producer.outstanding() == 1; }));
    proceed.set();
    writer.get();
    // The new Write comes after a second Open. Had it not waited, it would have gone to the device
    // that was about to be closed.
    EXPECT_EQ(speaker.calls(), "Open Write EndOfStream Abort Close Open Write");
}

TEST_F(DeviceOutput, TheEndOfAStreamDoesNotWaitForARunningReport)
{
    ASSERT_EQ(activate(kOpenForEachPlayback), RC_OK);
    push(1);
    producer.onNextConsumption([&] {
        entered.set();
        EXPECT_TRUE(proceed.wait());
    });
    auto device = std::async(std::launch::async, [&] { speaker.play(); });
    ASSERT_TRUE(entered.wait());
    // The report is held until `proceed` is set in the next line. If close() waited for the
    // report, neither could go on. Once released, the report has to notice the end that arrived
    // meanwhile and close the device.
    producer.close();
    proceed.set();
    EXPECT_TRUE(speakerCloses());
}

TEST_F(DeviceOutput, ADisconnectionTakesTheEndOfAStreamOutOfTheDevice)
{
    ASSERT_EQ(activate(kOpenForEachPlayback), RC_OK);
    push(2);
    producer.close();
    // Nothing has been played, so the disconnection alone has to bring both packages back, and
    // must take them from the device before it returns them.
    ASSERT_EQ(manager().deActivateScenario("s"), RC_OK);
    EXPECT_EQ(producer.outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty()) << "the chunks went back while the device still had them";
}

TEST_F(DeviceOutput, DestructionWaitsForAReportThatHasClosedTheDeviceItself)
{
    ASSERT_EQ(configure({chain("s", {"producer", "direct"})}), RC_OK);
    auto output =
        std::make_unique<DefaultAudioOutput>("direct", "card", result, kRate, kFrames, 1, 2, 0, true, &manager());
    ASSERT_EQ(manager().activateScenario("s"), RC_OK);
    push(2);
    // The abort closes the device from within the report, which then stays on the device thread's
    // stack. A closed device is therefore no sign that the output is no longer in use.
    producer.onNextConsumption([&] { producer.abort(), entered.set(), proceed.wait(); });
    auto device = std::async(std::launch::async, [&] { speaker.play(); });
    ASSERT_TRUE(entered.wait());
    EXPECT_FALSE(speaker.isOpen());

    auto host = std::async(std::launch::async, [&] { output.reset(); });
    // The timeout is the expected result. A slow machine cannot make this check fail; a destructor
    // that returns too early can.
    EXPECT_EQ(host.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    proceed.set();
}

TEST_F(DeviceOutput, ADestructionWhilePlayingIsAnOrdinaryTeardown)
{
    ASSERT_EQ(configure({chain("s", {"producer", "direct"})}), RC_OK);
    for (bool const openClose : {false, true}) {
        auto output = std::make_unique<DefaultAudioOutput>("direct", "card", result, kRate, kFrames, 1, 3, 0, openClose,
                                                           &manager());
        ASSERT_EQ(manager().activateScenario("s"), RC_OK);
        push(4);
        // Destroyed with three packages in the device and one waiting, without a deactivation
        // first. All four must come back, and the second turn registers a new output under the
        // same name.
        output.reset();
        EXPECT_EQ(producer.outstanding(), 0);
        EXPECT_FALSE(speaker.isOpen());
        EXPECT_THAT(log.errors(), IsEmpty());
        EXPECT_EQ(log.count("still opened"), 0);
    }
}

/// Under ThreadSanitizer this also shows whether the name, the flags and the count of buffers are guarded.
TEST_F(DeviceOutput, StreamsAbortsAndDisconnectionsRaceWithTheDevice)
{
    log.setLevel(common::logging::LL_INFO);
    ASSERT_EQ(activate(kOpenForEachPlayback), RC_OK);
    // Even rounds choose one speaker and odd rounds the other. The device thread tries both, since
    // the one chosen before may still hold packages.
    raceStreams(
        3, [&](int round) { chosenDevice = round % 2 == 0 ? "card" : "other"; },
        [&] { return speaker.play() || otherSpeaker.play(); });
    // The producer's abort may take a chunk away that the wrapper has counted, and the clock is fast: those two may
    // log.
    for (char const* complaint : {"DefaultAudioOutput::write()", "buffers available", "obsolete", "pending chunks"})
        EXPECT_EQ(log.count(complaint), 0) << complaint;
}

TEST_F(DeviceOutput, DumpsWhatItsMonitorPointShows)
{
    log.setLevel(common::logging::LL_AUDIO_DATA);
    DefaultAudioOutput output("direct", "card", result, kRate, kFrames, 1, 2);
    ASSERT_EQ(output.open(), RC_OK);
    speaker.showMonitor(VANTREL_PAL_AUDIO_MONPOINT_WRITTEN_TO_DEVICE, package(0));
    speaker.showMonitor(VANTREL_PAL_AUDIO_MONPOINT_READ_FROM_DEVICE, package(1));
    ASSERT_EQ(output.close(), RC_OK);

    auto const data = log.data();
    // One entry is package(0), the other the end mark. What was shown at the READ_FROM_DEVICE
    // point leaves no entry.
    ASSERT_EQ(data.size(), 2U);
    EXPECT_EQ(data[0].samples, package(0));
    EXPECT_TRUE(data[1].end);
}

TEST_F(DeviceOutput, RefusesUnusableArguments)
{
    struct sCase
    {
        char const* name;
        char const* device;
        int rate, frames, channels, buffers;
        char const* complaint;
    };
    // A zero or missing argument is reported by the name of its parameter. The negative rate with
    // INT_MAX frames, and the single buffer, show up as a failed registration instead.
    for (sCase const& row :
         {sCase{nullptr, "card", kRate, kFrames, 1, 2, R"(init_(): invalid parameter "instanceName".)"},
          sCase{"out", "", kRate, kFrames, 1, 2, R"(init_(): invalid parameter "deviceName".)"},
          sCase{"out", "card", 0, kFrames, 1, 2, R"([dev="card"]: invalid parameter "sampleRate".)"},
          sCase{"out", "card", kRate, 0, 1, 2, R"(invalid parameter "samplesPerChannel".)"},
          sCase{"out", "card", kRate, kFrames, 0, 2, R"(invalid parameter "channelCount".)"},
          sCase{"out", "card", kRate, kFrames, 1, 0, R"(invalid parameter "bufferCount".)"},
          sCase{"out", "card", -1, INT_MAX, 1, 2, "registration to audio manager failed"},
          sCase{"out", "card", kRate, kFrames, 1, 1, "registration to audio manager failed"}}) {
        log.clear();
        result = RC_OK;
        DefaultAudioOutput const output(row.name, row.device, result, row.rate, row.frames, row.channels, row.buffers);
        EXPECT_EQ(result, RC_ERROR) << row.complaint;
        EXPECT_TRUE(log.has(row.complaint));
    }
}

TEST_F(DeviceOutput, NeedsAConfigurationOfItsTypeAndSurvivesEachFailedAllocation)
{
    // formatJson() leaves the JSON object open, so the brace closes it.
    std::string const format = formatJson(kRate, kFrames) + '}';
    ASSERT_EQ(configure({chain("s", {"in", "out"})},
                        {R"({"name": "in", "type": "DefaultAudioInput", )" + format,
                         R"({"name": "out", "type": "DefaultAudioOutput", )" + kOpenForEachPlayback + format}),
              RC_OK);
    // "in" exists but is configured as an input, so it must be refused just like a name that is
    // unknown or empty.
    for (char const* name : {"", "unknown", "in", "out"}) {
        result = RC_OK;
        DefaultAudioOutput const output(name, result);
        EXPECT_EQ(result == RC_OK, name == std::string("out")) << name;
    }
    failEachAllocation([&](HeapProbe& heap) {
        result = RC_OK;
        DefaultAudioOutput const output("out", result);
        // An error is accepted only if an allocation did fail; otherwise the construction has to
        // succeed.
        EXPECT_TRUE(result == RC_OK || heap.hasFailed());
    });
}

} // namespace
} // namespace velora::test
