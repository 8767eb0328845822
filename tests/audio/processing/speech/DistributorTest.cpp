/*
 * Checks how an AudioStreamDistributorImpl copies one multi-channel input to several outputs, of
 * which one, the master, sets the pace and speaks to the producer. Most tests call play(), which
 * wires a hooked producer and two hooked consumers into three scenarios and starts the slave
 * before the master. They then push numbered samples, so that a lost, repeated or misplaced chunk
 * shows up as a gap in the numbers a consumer collected. A consumer's pace decides whether it
 * takes and returns chunks at once (Eager), takes and keeps them (Holding), or waits to be told
 * (Manual). The last tests leave the fixture and check the bookkeeping of deferred reports and the
 * refusal of bad configurations.
 */
#include "audio/api/IAudioToFile.h"
#include "audio/api/Owned.h"
#include "audio/processing/AudioStreamDistributorImpl.h"
#include "tests/audio/processing/speech/Neighbours.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LockProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/Wait.h"

#include <future>

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr int kFrames = 512;
// How many chunks each output can have out or waiting with kFrames at 16000 Hz. Another format
// gives other numbers, so tests that rely on these keep the default of play().
constexpr int kMasterChunks = 32;
constexpr int kSlaveChunks = 48;
constexpr sConsumption kAborted{kNoTimeStamp, IAudioSource::CT_ABORTED};

// Completes a configuration with the given members. They are written with single quotes to stay
// readable inside C++ strings, so no value may contain an apostrophe.
std::string distributor(std::string members)
{
    std::replace(members.begin(), members.end(), '\'', '"');
    return R"({"name": "split", "type": "AudioStreamDistributor", "input_channel_count": 3, )" + members + '}';
}

/// The master is not the first output, so that nothing can mistake index 0 for it.
std::string const kTwoOutputs = distributor("'master_output': 'master', 'source_config': ["
                                            "{'name': 'slave', 'input_channel_assignment': ['2', '2', '1']},"
                                            "{'name': 'master', 'input_channel_assignment': '3'}]");

class Distributor : public ManagerTest
{
protected:
    /// The input and each output have a scenario of their own, so that they can leave one by one.
    void connect(AudioFormat const& format = pcm(16000, kFrames, 3))
    {
        in.emplace("in", format);
        ASSERT_TRUE(run({chain("feed", {"in", "split"}), chain("lead", {"split:master", "master"}),
                         chain("follow", {"split:slave", "slave"})},
                        {kTwoOutputs}));
    }

    // The slave starts first because the master's start is what starts the input. In the other
    // order the slave could miss the first chunks.
    void play(AudioFormat const& format = pcm(16000, kFrames, 3))
    {
        connect(format);
        ASSERT_EQ(slave.start(), RC_OK);
        ASSERT_EQ(master.start(), RC_OK);
    }

    /// Each channel counts on from chunk to chunk: the first from 0, the second from 1000 and the third from 2000.
    void push(int chunks = 1, int frames = kFrames)
    {
        // The channels lie one after the other in a chunk, not interleaved. With the default
        // length the second chunk holds 512 to 1023, then 1512 to 2023, then 2512 to 3023.
        for (; chunks > 0; --chunks, sent += frames)
            in->push(
                concat(concat(numbered(frames, sent), numbered(frames, sent + 1000)), numbered(frames, sent + 2000)),
                sent);
    }

    // Frames pushed so far, per channel, which is also the next number of the first channel.
    // Chunks given to the producer directly, by queue() or push(), do not advance it.
    int sent = 0;
    // Optional so that a test can choose the format. Another emplace() replaces the producer,
    // after which the "feed" scenario has to be activated again.
    std::optional<HookedProducer> in;
    HookedConsumer master{"master"};
    HookedConsumer slave{"slave"};
};

TEST_F(Distributor, GivesEachOutputItsChannelsFromChunksOfAnyLength)
{
    play();
    // The lengths go below and above the 512 frames of the format, down to a single one. Together
    // they make 1725 frames, and each chunk stays one chunk at the outputs.
    for (int const frames : {kFrames, 100, 1, kFrames + 88, kFrames})
        push(1, frames);

    EXPECT_EQ(master.samples(), numbered(sent, 2000));
    EXPECT_EQ(slave.samples(0), numbered(sent, 1000));
    EXPECT_EQ(slave.samples(1), numbered(sent, 1000));
    EXPECT_EQ(slave.samples(2), numbered(sent));
    EXPECT_THAT(master.timeStamps(), ElementsAre(-1, -1, -1, -1, -1));
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());

    // The announced format keeps the rate and chunk length of the input, whatever lengths really
    // came, and has as many channels as the output was assigned: three for the slave, which gets
    // channel 2 twice, and one for the master.
    AudioFormat format;
    slave.sink().requestGeneratedAudioFormat(format);
    EXPECT_TRUE(format == pcm(16000, kFrames, 3));
    master.sink().requestGeneratedAudioFormat(format);
    EXPECT_TRUE(format == pcm(16000, kFrames, 1));
}

// With one output, both 'master_output' and 'input_channel_assignment' may be left out. The 240
// samples are 80 frames of three channels and arrive unchanged.
TEST_F(Distributor, ALoneOutputIsTheMasterAndGetsAllChannels)
{
    in.emplace("in", pcm(8000, 80, 3));
    ASSERT_TRUE(run({scenario("all", {{"in", "split"}, {"split:only", "master"}})},
                    {distributor("'source_config': {'name': 'only'}")}));
    master.start();
    in->push(numbered(240));
    EXPECT_EQ(in->starts, 1);
    ASSERT_EQ(master.chunks().size(), 1U);
    EXPECT_EQ(master.chunks()[0].samples, numbered(240));
}

TEST_F(Distributor, OnlyTheMasterSpeaksToTheProducer)
{
    connect();
    master.pace = slave.pace = TestConsumer::Holding;
    slave.start();
    EXPECT_EQ(in->starts, 0);
    master.start();
    EXPECT_EQ(in->starts, 1);

    push();
    // The slave's report of 11 ends at the distributor, while the master's 22 reaches the producer
    // together with its consumption type.
    slave.giveBack(11);
    master.giveBack(22, IAudioSource::CT_ABORTED);
    EXPECT_THAT(in->consumptions(), ElementsAre(sConsumption{22, IAudioSource::CT_ABORTED}));

    // A slave's stop closes it at once and leaves the input running. The second stop must not
    // close it again.
    slave.stop();
    slave.stop();
    push();
    EXPECT_EQ(slave.closes, 1);
    EXPECT_EQ(slave.chunks().size(), 1U);
    EXPECT_EQ(in->stops, 0);

    // The master's stop is passed on to the producer, and the master counts as closed when the
    // producer closes. The slave already had its close and gets no second one.
    master.stop();
    EXPECT_EQ(in->stops, 1);
    EXPECT_EQ(master.closes, 0);
    in->close();
    EXPECT_EQ(master.closes, 1);
    EXPECT_EQ(slave.closes, 1);
}

TEST_F(Distributor, ASlaveThatFallsBehindMissesWholeChunksAndIsTold)
{
    play();
    slave.pace = TestConsumer::Manual;
    // The first 48 chunks fill the slave's buffers and the 5 after them are dropped, so it is the
    // newest data that is lost. The samples expected below therefore jump from the end of chunk 48
    // to chunk 54, the one pushed after the drain.
    push(kSlaveChunks + 5);
    EXPECT_EQ(slave.drops, 5);
    slave.drain();
    push();
    slave.drain();

    EXPECT_EQ(slave.samples(2), concat(numbered(kSlaveChunks * kFrames), numbered(kFrames, sent - kFrames)));
    EXPECT_EQ(slave.drops, 5);
    EXPECT_EQ(master.samples(), numbered(sent, 2000));
    EXPECT_EQ(master.drops, 0);
}

TEST_F(Distributor, TheMasterPacesTheInputAndTheCloseWaitsForTheLastChunk)
{
    play();
    master.pace = TestConsumer::Holding;
    // Of 34 chunks the master can hold 32, so 2 stay with the producer, and the slave does not
    // hear of them either although it has room. Each chunk the master returns lets one more in.
    push(kMasterChunks + 2);
    in->close();
    EXPECT_EQ(in->waiting(), 2);
    EXPECT_EQ(slave.announcements, kMasterChunks);

    master.giveBack();
    EXPECT_EQ(in->waiting(), 1);
    // The producer has closed, but one chunk still waits there. A close passed on now would cut
    // off that chunk for both outputs.
    EXPECT_EQ(master.closes + slave.closes, 0);
    EXPECT_TRUE(slave.sink().requestIsActive());

    master.drain();
    EXPECT_EQ(master.samples(), numbered(sent, 2000));
    EXPECT_EQ(slave.samples(2), numbered(sent));
    EXPECT_EQ(master.closes, 1);
    EXPECT_EQ(slave.closes, 1);
    EXPECT_FALSE(master.sink().requestIsActive() || slave.sink().requestIsActive());
    EXPECT_EQ(in->outstanding(), 0);
}

// A restarted master does not bring a slave back. Until the slave calls start() itself it gets no
// announcement and stays inactive, while the master receives everything.
TEST_F(Distributor, ASlaveWhoseStreamEndedWithoutItsStopWaitsForItsNextStart)
{
    auto const leaveAndComeBack = [&] {
        manager().deActivateScenario("follow");
        ASSERT_EQ(manager().activateScenario("follow"), RC_OK);
    };
    auto const endAndRestartTheMaster = [&] {
        in->close();
        master.start();
    };
    std::pair<char const*, std::function<void()>> const ends[] = {
        {"its consumer leaves and comes back", leaveAndComeBack},
        {"the stream ends and the master restarts", endAndRestartTheMaster}};
    play();
    for (auto const& [end, ending] : ends) {
        SCOPED_TRACE(end);
        push();
        ending();
        // Both counts are taken after the ending, which may itself have closed the slave. What the
        // checks below see is then due to the later chunks and the later close.
        int const closes = slave.closes;
        int const announcements = slave.announcements;
        push(2);
        EXPECT_EQ(slave.announcements, announcements);
        EXPECT_FALSE(slave.sink().requestIsActive());

        slave.start();
        push();
        EXPECT_EQ(slave.announcements, announcements + 1);
        EXPECT_EQ(master.samples(), numbered(sent, 2000));
        in->close();
        EXPECT_EQ(slave.closes, closes + 1);
        master.start();
    }
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, ASlaveStoppedDuringAPassIsClosedRightAfterItsChunk)
{
    play();
    // The stop comes from inside the slave's own announcement. Its close must wait until that call
    // has returned, so the count is still 0 here.
    slave.onChunks = [&] {
        slave.stop();
        EXPECT_EQ(slave.closes, 0);
    };

    // The input keeps up, so the pass goes on to the next chunk.
    master.onChunks = [&] {
        // Queued without an announcement, so the chunk is found by the pass that is already
        // running. When the master hears of it, the slave must have been closed, which shows that
        // the close did not wait for the end of the pass.
        in->queue(numbered(3 * kFrames));
        master.onChunks = [&] { EXPECT_EQ(slave.closes, 1); };
    };
    push();
    EXPECT_EQ(master.announcements, 2);
    EXPECT_EQ(slave.announcements, 1);
    EXPECT_EQ(slave.closes, 1);
    EXPECT_EQ(master.closes, 0);
}

TEST_F(Distributor, ARecorderStoppedNowEndsItsStreamWhileTheInputKeepsUp)
{
    IAudioToFile* created = nullptr;
    ASSERT_EQ(IAudioToFile::create("recorder", created), RC_OK);
    Owned<IAudioToFile> const recorder(created);
    in.emplace("in", pcm(16000, kFrames, 3));
    ASSERT_TRUE(run({chain("feed", {"in", "split"}), chain("lead", {"split:master", "master"}),
                     chain("follow", {"split:slave", "recorder"})},
                    {kTwoOutputs}));
    ASSERT_EQ(recorder->start(folder.file("first").c_str(), FT_RAW, FM_OVERWRITE), RC_OK);
    ASSERT_EQ(master.start(), RC_OK);

    // The recorder hears of each chunk before the master does, and the master's hook feeds the pass one more chunk
    // until the stop has returned, and a few after it, which the recorder must not hear of.
    Event stopped;
    long long stopTookMs = 0;
    std::future<ResultCode> stopping;
    // Counts down once the stop has returned: at 3, 2 and 1 the hook queues another chunk, at 0 it
    // returns and the pass can run dry.
    int afterTheStop = 3;
    std::function<void()> keepUp = [&] {
        // The stop begins on a thread of its own at the first announcement, so that it meets a
        // pass under way. Called here directly, it would hold up the very pass it has to cope
        // with.
        if (!stopping.valid())
            stopping = std::async(std::launch::async, [&] {
                auto const begin = std::chrono::steady_clock::now();
                ResultCode const rc = recorder->stop(SM_NOW);
                stopTookMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                        .count();
                stopped.set();
                return rc;
            });
        if (stopped.isSet() && afterTheStop-- == 0)
            return;
        in->queue(numbered(3 * kFrames));
        master.onChunks = keepUp;
    };
    master.onChunks = keepUp;
    push();
    ASSERT_TRUE(stopping.valid());
    // get() waits for the other thread, so stopTookMs may be read after it but not before.
    EXPECT_EQ(stopping.get(), RC_OK);
    EXPECT_LT(stopTookMs, 2000);
    EXPECT_THAT(log.warnings(), IsEmpty());

    // A start that finds announced chunks left over logs a warning, so silence here means that the
    // first stream left nothing behind.
    ASSERT_EQ(recorder->start(folder.file("second").c_str(), FT_RAW, FM_OVERWRITE), RC_OK);
    EXPECT_THAT(log.warnings(), IsEmpty());
    EXPECT_EQ(in->outstanding(), 0);
}

TEST_F(Distributor, ASlaveStoppedDuringAPassEndsItsStreamOnlyAfterItsAnnouncements)
{
    play();
    slave.pace = TestConsumer::Manual;
    // Woken by an earlier announcement, the consumer takes the chunk before it hears of it, and stops. An inactive
    // output with nothing left is the end of its stream, which no announcement may follow.
    bool ended = false;
    // The input chunk goes back after the slave's copy can be fetched but before the slave is told
    // of it. Draining and stopping at this point leaves an announcement still to come, so the
    // output has to stay active until that is done.
    in->onReturn = [&] {
        slave.drain();
        EXPECT_EQ(slave.stop(), RC_OK);
        ended = !slave.sink().requestIsActive() && slave.sink().requestChunksAvailable() == 0;
    };
    slave.onChunks = [&] { EXPECT_FALSE(ended) << "announced after the end of the stream"; };
    push();
    EXPECT_EQ(slave.chunks().size(), 1U);
    EXPECT_EQ(slave.announcements, 1);
    EXPECT_EQ(slave.closes, 1);
    EXPECT_FALSE(slave.sink().requestIsActive());
}

TEST_F(Distributor, ARestartDropsWhatTheConsumerLeftWaiting)
{
    play();
    slave.pace = TestConsumer::Manual;
    push(3);
    slave.start();
    push();
    slave.drain();
    // The three chunks left waiting covered 0 to 1535. What the slave gets after its restart
    // begins at 3 * 512 = 1536.
    EXPECT_EQ(slave.samples(2), numbered(kFrames, 3 * kFrames));
    EXPECT_THAT(log.warnings(),
                ElementsAre("sink connected to source 0 did not request 3 announced chunks, they were dumped."));
}

// The producer gets one report per chunk, in the order of the chunks. Those dumped by a restart
// are reported at once if the consumer holds nothing, and otherwise only after the held chunk
// before them.
TEST_F(Distributor, WhatARestartOfTheMasterDumpsIsReportedAbortedInItsPlace)
{
    play();
    master.pace = TestConsumer::Manual;
    push(3);
    master.fetch();
    master.giveBack(1);
    master.start();
    EXPECT_THAT(in->consumptions(), ElementsAre(sConsumption{1}, kAborted, kAborted));

    // Behind a chunk that the consumer holds through its restarts, each time.
    push(4);
    // One of four is held, so the restart dumps 3 behind it. Of the next two one is fetched and
    // the second restart dumps 1 behind that. The count stays at 3 until giveBack(2) releases
    // itself and 3 aborts, and giveBack(3) itself and 1, making 9 reports for 3 + 4 + 2 chunks.
    master.fetch();
    master.start();
    push(2);
    master.fetch();
    master.start();
    EXPECT_THAT(in->consumptions(), SizeIs(3));
    master.giveBack(2);
    master.giveBack(3);
    EXPECT_THAT(in->consumptions(), ElementsAre(sConsumption{1}, kAborted, kAborted, sConsumption{2}, kAborted,
                                                kAborted, kAborted, sConsumption{3}, kAborted));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, BehindAConverterEveryInputChunkOfEveryRestartedStreamIsReported)
{
    constexpr long long kStart = 1000;
    in.emplace("in", pcm(16000, 320));
    ASSERT_TRUE(run({chain("feed", {"in", "convert", "split", "master"})},
                    {R"({"name": "convert", "type": "SampleRateConverter", )"
                     R"("filter_scope": "SRC_FILTER_SCOPE_RECOGNITION", )" +
                         formatJson(8000, 160) + '}',
                     R"({"name": "split", "type": "AudioStreamDistributor", "input_channel_count": 1, )"
                     R"("source_config": {"name": "only"}})"}));
    master.pace = TestConsumer::Manual;
    std::size_t reported = 0;
    for (bool const holding : {false, true, false}) {
        SCOPED_TRACE(holding ? "holding a chunk through the restart" : "restarted with nothing in hand");
        master.start();
        in->pushAll(numbered(1600), kStart);
        ASSERT_TRUE(master.fetch() && master.giveBack() && master.fetch());
        ASSERT_TRUE(holding || master.giveBack());
        master.start();
        in->pushAll(numbered(1600), kStart + 100);
        in->close();
        master.drain();
        // Each round sends 1600 samples twice in chunks of 320, which makes 2 * 5 = 10 input
        // chunks. The list of reports grows over the rounds, so the former total is taken off and
        // the new one kept.
        EXPECT_EQ(in->consumptions().size() - std::exchange(reported, in->consumptions().size()), 10U);
    }
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

// None of the three chunks was fetched, so the abort owes three reports. The producer's departure
// during the first must not swallow the other two.
TEST_F(Distributor, AnAbortsReportsReachAProducerThatLeavesMeanwhile)
{
    play();
    master.pace = TestConsumer::Manual;
    push(3);

    // The input leaves during the first report, and goes on by itself while it waits for that one.
    LockProbe probe;
    common::Mutex anyLock;
    in->onReport = [&] {
        probe.armHere([this] { manager().deActivateScenario("feed"); });
        common::ScopedLock const released(anyLock);
    };
    in->abort();
    ASSERT_TRUE(probe.join());
    EXPECT_THAT(in->consumptions(), ElementsAre(kAborted, kAborted, kAborted));
    EXPECT_FALSE(log.has("announceSuccessorsAudioChunkConsumption() failed"));
}

TEST_F(Distributor, AnAbortReportsEveryChunkOfTheMasterOnceAndTheStreamGoesOn)
{
    play();
    master.pace = slave.pace = TestConsumer::Manual;
    push(4);
    master.fetch();
    // The consumer answers the abort with another abort. The inner call must succeed without a
    // second round of notices or reports, hence one abort per consumer and four reports for four
    // chunks.
    master.onAbort = [&] { EXPECT_EQ(in->abort(), RC_OK); };
    EXPECT_EQ(in->abort(), RC_OK);

    EXPECT_EQ(master.aborts, 1);
    EXPECT_EQ(slave.aborts, 1);
    EXPECT_THAT(in->consumptions(), ElementsAre(kAborted, kAborted, kAborted, kAborted));
    EXPECT_FALSE(master.sink().requestIsActive() || slave.sink().requestIsActive());
    EXPECT_FALSE(master.fetch() || slave.fetch());

    // No start is needed after an abort: the next chunk makes the outputs active again. The four
    // aborted chunks are gone, so the slave continues at 4 * 512 = 2048.
    push();
    slave.drain();
    EXPECT_EQ(slave.samples(2), numbered(kFrames, 4 * kFrames));
    EXPECT_TRUE(slave.sink().requestIsActive());
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

// After its stop the master stays active until the producer closes, and as long as it is active an
// abort concerns it.
TEST_F(Distributor, AMasterThatWaitsForItsCloseHearsOfAnAbort)
{
    play();
    master.stop();
    ASSERT_TRUE(master.sink().requestIsActive());
    in->abort();
    EXPECT_EQ(master.aborts, 1);
}

TEST_F(Distributor, ConsumersThatOutlastTheInputAreClosed)
{
    play();
    manager().deActivateScenario("feed");
    EXPECT_EQ(master.closes, 1);
    EXPECT_EQ(slave.closes, 1);
}

TEST_F(Distributor, AChunkKeptThroughAnAbortIsNotOverwritten)
{
    play();
    master.pace = TestConsumer::Holding;
    master.clings = true;
    push();
    in->abort();
    EXPECT_TRUE(log.has("There are 1 chunks not returned by sink 1, dumping those."));

    // The kept chunk takes no room from the new stream: all 32 fit and none waits at the producer.
    // Its samples must still be those of the first chunk.
    push(kMasterChunks);
    EXPECT_EQ(in->waiting(), 0);
    Array<short> kept;
    master.chunks()[0].identity->getAudioData(kept);
    EXPECT_EQ(toVector(kept), numbered(kFrames, 2000));

    log.clear();
    master.drain();
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, AfterAnAbortAChunkFetchedBeforeItsAnnouncementIsStillServed)
{
    play();
    master.pace = TestConsumer::Holding;
    master.clings = true;
    push();
    in->abort();

    // The late return runs the pass that finds the next chunk.
    in->queue(numbered(3 * kFrames, 3 * kFrames));
    master.giveBack();
    ASSERT_EQ(master.chunks().size(), 2U);
    EXPECT_EQ(master.chunks()[1].samples, numbered(kFrames, 5 * kFrames));
    EXPECT_EQ(slave.chunks().size(), 2U);
    EXPECT_TRUE(master.sink().requestIsActive() && slave.sink().requestIsActive());
}

// The master has already returned its chunk, so a second return is refused. The slave's chunk is
// out, but at another output, and is refused as well.
TEST_F(Distributor, RefusesAChunkThatIsNotOut)
{
    play();
    slave.pace = TestConsumer::Holding;
    push();
    EXPECT_EQ(master.sink().announceReturnAudioChunk(master.chunks()[0].identity), RC_ERROR);
    EXPECT_EQ(master.sink().announceReturnAudioChunk(slave.chunks()[0].identity), RC_ERROR);
    EXPECT_EQ(log.count("chunk state violation"), 2);
}

TEST_F(Distributor, ASlaveThatLeavesDoesNotDisturbTheMaster)
{
    play();
    slave.pace = TestConsumer::Holding;
    slave.clings = true;
    push(2);
    // The slave leaves with two chunks in hand. The 49 that follow are one more than its buffers
    // could take, so anything still collected for it would run full.
    manager().deActivateScenario("follow");
    EXPECT_TRUE(log.has("2 audio chunks were not returned by the connected sink (index=0)."));

    log.clear();
    push(kSlaveChunks + 1);
    EXPECT_EQ(master.samples(), numbered(sent, 2000));
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

// Without a master nobody paces the stream, so the slave's waiting chunks are dropped too. The
// chunk it had fetched may still be returned without an error.
TEST_F(Distributor, TheMastersDisconnectionEmptiesEveryOutput)
{
    play();
    master.pace = slave.pace = TestConsumer::Manual;
    push(3);
    slave.fetch();
    EXPECT_EQ(manager().deActivateScenario("lead"), RC_OK);
    EXPECT_THAT(in->consumptions(), ElementsAre(kAborted, kAborted, kAborted));
    EXPECT_FALSE(slave.fetch());
    slave.giveBack();
    EXPECT_EQ(manager().activateScenario("lead"), RC_OK);
    EXPECT_FALSE(master.fetch());
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, ItsPoolsFollowTheFormatOfTheInput)
{
    play();
    log.setLevel(common::logging::LL_INFO);
    auto const reconnect = [&](AudioFormat const& format) {
        in.emplace("in", format);
        return manager().activateScenario("feed");
    };
    EXPECT_EQ(reconnect(pcm(16000, kFrames, 3)), RC_OK);
    // The same format again keeps the buffers, with one log line per output.
    EXPECT_EQ(log.count("buffer already prepared"), 2);
    EXPECT_NE(reconnect(pcm(16000, kFrames, 2)), RC_OK);
    EXPECT_TRUE(log.has("channel count doesn't match (incoming:2, configured:3)"));
    // 47 frames at 48000 Hz last less than a millisecond, for which no buffers result, and the
    // connection is refused.
    EXPECT_NE(reconnect(pcm(48000, 47, 3)), RC_OK);
    EXPECT_TRUE(log.has("using 0 buffers."));

    ASSERT_EQ(reconnect(pcm(22050, 256, 3)), RC_OK);
    master.pace = slave.pace = TestConsumer::Manual;
    slave.start();
    master.start();
    // The master takes 91 of the 140 chunks and the other 49 wait. Its drain lets them through,
    // and the slave, which returns nothing, fills up at 136. That is half as many again as the
    // master, rounded down, just as 48 is to 32.
    push(140, 256);
    EXPECT_EQ(master.sink().requestChunksAvailable(), 91);
    master.drain();
    EXPECT_EQ(slave.sink().requestChunksAvailable(), 136);
}

// Each round lets a push and a close slip in just before a later answer of the producer takes
// effect, and both must still be noticed. After round 3, for example, the master has had 6
// announcements and 3 closes.
TEST_F(Distributor, LosesNoTriggerThatOvertakesAnAnswerOfTheProducer)
{
    play();
    int answer = 1;
    for (;; ++answer) {
        SCOPED_TRACE(answer);
        master.start();
        in->overtakeAnswer(answer, [&] {
            in->push(numbered(3 * kFrames));
            in->close();
        });
        in->push(numbered(3 * kFrames));
        // The pass asked the producer fewer times than this number, so every answer has had its
        // turn.
        if (!in->wasOvertaken())
            break;
        EXPECT_EQ(master.announcements, 2 * answer);
        EXPECT_EQ(master.closes, answer);
    }
    // Keeps the test from passing without having overtaken at least three answers.
    EXPECT_GT(answer, 3);
}

TEST_F(Distributor, DataAnnouncedDuringAnAbortFollowsIt)
{
    play();
    // The push runs on another thread and is joined inside the callback. If the abort held a lock
    // that the push needs, this would hang, and the chunk must also survive the abort.
    master.onAbort = [&] { std::thread([&] { push(); }).join(); };
    in->abort();
    EXPECT_EQ(master.samples(), numbered(kFrames, 2000));
}

TEST_F(Distributor, ServesConsumersOnThreadsOfTheirOwn)
{
    constexpr std::size_t kChunks = 300;
    play();
    master.pace = slave.pace = TestConsumer::Manual;
    auto const consume = [](TestConsumer* consumer) {
        EXPECT_TRUE(eventually([&] {
            // Read before the drain. If the close came between a drain and a later look at it, the
            // last chunks could be left behind.
            bool const closed = consumer->closes > 0;
            consumer->drain();
            return closed;
        }));
    };
    std::thread masterThread(consume, &master);
    std::thread slaveThread(consume, &slave);
    push(kChunks);
    in->close();
    masterThread.join();
    slaveThread.join();

    EXPECT_EQ(master.samples(), numbered(sent, 2000));
    // How many chunks the slave misses depends on the threads, but each is either received or
    // counted as dropped.
    EXPECT_EQ(slave.chunks().size() + slave.drops, kChunks);
    EXPECT_EQ(in->consumptions().size(), kChunks);
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Distributor, AllocatesNothingOnceWarm)
{
    play();
    // Uses each buffer once. The slave has the larger pool, so its 48 chunks cover the master's 32
    // as well.
    push(kSlaveChunks);

    HeapProbe const heap;
    push(kSlaveChunks, 100);
    slave.pace = TestConsumer::Manual;
    // The slave takes nothing during these 96 chunks, so half of them are dropped, and dropping
    // must not allocate either.
    push(2 * kSlaveChunks);
    slave.drain();
    EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(Distributor, AChunkThatCannotBeCopiedGoesBackAndCostsNoBuffer)
{
    play();
    master.pace = TestConsumer::Holding;
    // 10 * kFrames frames per channel, ten times the length in the format, so that copying needs
    // new memory and the failed allocation hits it.
    in->queue(numbered(30 * kFrames));
    {
        HeapProbe heap;
        heap.failAllocation(1);
        EXPECT_EQ(in->source().announceChunksAvailable(), RC_ERROR);
    }
    EXPECT_TRUE(log.has("process(): internal error when handling chunk for sink 0."));
    EXPECT_EQ(in->outstanding(), 0);

    slave.pace = TestConsumer::Holding;
    master.pace = TestConsumer::Eager;
    push(kSlaveChunks);
    // The slave can still hold all 48, so the failed copy for output 0, which is the slave, gave
    // its buffer back.
    EXPECT_EQ(slave.held(), kSlaveChunks);
}

TEST_F(Distributor, CallsBeforeTheInputIsConnectedFailCleanly)
{
    ASSERT_EQ(configure({chain("feed", {"in", "split"})}, {kTwoOutputs}), RC_OK);
    ResultCode rc = RC_OK;
    AudioStreamDistributorImpl split("split", rc);
    ASSERT_EQ(rc, RC_OK);

    // 0 and 1 are configured, -1 and 2 lie outside. Without an input, the valid ones have to fail
    // in the same way.
    for (int const output : {-1, 0, 1, 2}) {
        SCOPED_TRACE(output);
        IAudioChunk const* chunk = nullptr;
        EXPECT_EQ(split.requestStartGeneratingData(output), RC_ERROR);
        EXPECT_FALSE(split.requestIsActive(output));
        EXPECT_EQ(split.requestChunksAvailable(output), 0);
        EXPECT_EQ(split.requestAudioChunk(output, chunk), RC_ERROR);
        EXPECT_EQ(split.announceReturnedAudioChunk(output, chunk), RC_ERROR);
        EXPECT_EQ(split.announceSinkDisconnected(output), RC_ERROR);
    }
    EXPECT_EQ(split.requestStopGeneratingData(1), RC_ERROR);
    EXPECT_EQ(split.announceChunksAvailable(0), RC_ERROR);
    // With nothing connected there is nothing to close or abort, so these two succeed.
    EXPECT_EQ(split.announceSourceClosed(0), RC_OK);
    EXPECT_EQ(split.requestAbortProcessing(0), RC_OK);
}

TEST(DumpedReports, DumpedChunksFollowTheReportOfTheChunkBeforeThem)
{
    DumpedReports reports;
    // With no chunk out, dumped() returns the whole number to report at once. Later dumps return 0
    // and are added to the latest fetched chunk: 3 wait behind the second, and 1 + 1 behind the
    // third.
    EXPECT_EQ(reports.dumped(2), 2);
    reports.fetched();
    reports.fetched();
    EXPECT_EQ(reports.dumped(3), 0);
    reports.fetched();
    EXPECT_EQ(reports.dumped(1), 0);
    EXPECT_EQ(reports.dumped(1), 0);

    EXPECT_EQ(reports.reported(), 0);
    // The second chunk's report releases the 3 behind it. forget() then returns the 2 still
    // waiting and drops them, so later reports release nothing.
    EXPECT_EQ(reports.reported(), 3);
    EXPECT_EQ(reports.forget(), 2);
    EXPECT_EQ(reports.reported(), 0);
    EXPECT_EQ(reports.dumped(4), 4);
}

using DistributorConfig = ManagerTest;

TEST_F(DistributorConfig, ABadOneFailsTheConstruction)
{
    auto const assigned = [](std::string const& channels) {
        return distributor("'source_config': {'name': 'a', 'input_channel_assignment': " + channels + '}');
    };
    // Channels count from 1 to the input's three, so "0" and "4" are out of range. 4294967297 is
    // 2^32 + 1 and would pass as 1 if cut to 32 bits. An empty list is refused, although leaving
    // the member out means all channels.
    std::pair<std::string, char const*> const cases[] = {
        {assigned("['0']"), R"(object "a" contains invalid channel number "0".)"},
        {assigned("['1', '4']"), R"(invalid channel number "4".)"},
        {assigned("['x']"), R"(invalid channel number "x".)"},
        {assigned("['4294967297']"), R"(invalid channel number "4294967297".)"},
        {assigned("[]"), "Con: failed."},
        {distributor("'source_config': {'name': 'a:b'}"), R"(contains invalid character ":".)"},
        {distributor("'source_config': [{'name': 'a'}, {'name': 'b'}]"), R"("master_output" is mandatory)"},
        {distributor("'source_config': {'name': 'a'}, 'master_output': 'b'"), R"("b" is not an used source name .)"},
        {R"({"name": "split", "type": "AudioSegmentationModule"})", "Con: initData() failed."},
        {R"({"name": "other", "type": "AudioSegmentationModule"})", "Con: initData() failed."}};
    for (auto const& [config, complaint] : cases) {
        SCOPED_TRACE(config);
        log.clear();
        // Each case needs a manager without the configuration of the one before.
        IAudioManager::deleteInstance();
        ASSERT_EQ(configure({chain("feed", {"in", "split"})}, {config}), RC_OK);
        ResultCode rc = RC_OK;
        AudioStreamDistributorImpl const split("split", rc);
        EXPECT_NE(rc, RC_OK);
        EXPECT_TRUE(log.has(complaint));
    }
}

} // namespace
} // namespace velora::audio
