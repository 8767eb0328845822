// The module's states and failures, against a scripted engine with frames of 160 samples, 10 ms.
#include "audio/enhancement/SpeechSignalEnhancementModuleImpl.h"
#include "tests/audio/enhancement/ScriptedEngine.h"
#include "tests/support/LockProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

namespace velora::test {
namespace {

using namespace audio;
using testing::ElementsAre;
using testing::IsEmpty;
using Module = SpeechSignalEnhancementModuleImpl;

constexpr auto kAborted = IAudioSource::CT_ABORTED;

/// A producer with which a test can act in the middle of a pass.
class Microphone final : public TestProducer
{
public:
    // The 100 is the chunk length that pushAll() cuts to: 800 samples make 8 chunks.
    explicit Microphone(int channels) : TestProducer("mic", pcm(16000, 100, channels)) {}
    // Leaves here and not in the base destructor, while the overrides and their hooks still exist.
    ~Microphone() override { leaveScenarios(); }

    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override
    {
        ResultCode const rc = TestProducer::requestAudioChunk(sourceIndex, chunk);
        // Marks the chunk before the module sees it. The flag stays set, so later chunks are
        // marked as well until a test clears it.
        if (beginsStream)
            const_cast<AudioChunkImpl*>(static_cast<AudioChunkImpl const*>(chunk))->markBeginOfStream();
        return rc;
    }

    ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) override
    {
        ResultCode const rc = TestProducer::announceReturnedAudioChunk(sourceIndex, chunk);
        // The hook is emptied before it runs. It may thus cause further returns without being
        // called again, and may install a successor.
        if (onNextReturn)
            std::exchange(onNextReturn, nullptr)();
        return rc;
    }

    bool beginsStream = false;
    std::function<void()> onNextReturn;
};

// The counterpart at the output. Its hooks run once, after the base class has handled the
// announcement, and still inside the module's call.
class Listener final : public TestConsumer
{
public:
    Listener() : TestConsumer("out") {}
    ~Listener() override { leaveScenarios(); }

    ResultCode announceChunksAvailable(int sinkIndex) override
    {
        ResultCode const rc = TestConsumer::announceChunksAvailable(sinkIndex);
        if (onNextChunks)
            std::exchange(onNextChunks, nullptr)();
        return rc;
    }

    ResultCode announceSourceClosed(int sinkIndex) override
    {
        ResultCode const rc = TestConsumer::announceSourceClosed(sinkIndex);
        if (onNextClose)
            std::exchange(onNextClose, nullptr)();
        return rc;
    }

    std::function<void()> onNextChunks;
    std::function<void()> onNextClose;
};

class Enhancement : public ManagerTest
{
protected:
    // Builds a fresh producer and module and joins them with the consumer in one scenario.
    // `poolSize` is the number of output chunks, which decides how many frames fit before input
    // has to wait.
    void connect(int poolSize, bool adaptOnConnect = false, int channels = 1)
    {
        mic.emplace(channels);
        ResultCode rc = RC_OK;
        module.emplace("sse", bsdFile.c_str(), rc, poolSize, adaptOnConnect, 0);
        ASSERT_EQ(rc, RC_OK);
        ASSERT_TRUE(run({chain("all", {"mic", "sse", "out"})}));
    }

    void start(int poolSize, TestConsumer::ePace pace = TestConsumer::Eager)
    {
        out.pace = pace;
        connect(poolSize);
        ASSERT_EQ(out.start(), RC_OK);
    }

    ScriptedEngine engine;
    std::string const bsdFile = folder.write("engine.bsd", "settings");
    std::optional<Microphone> mic;
    Listener out;
    // Last member and so destroyed first, while the producer, the consumer and the engine still
    // exist.
    std::optional<Module> module;
};

TEST_F(Enhancement, RefusesAnEngineWhoseAnswersItCannotUse)
{
    struct sCase
    {
        int item;
        // Empty means that the engine has no answer for the item, and its query fails with error
        // 77.
        std::optional<int> answer;
        char const* text;
    };
    auto const usual = engine.items;
    for (auto const& [item, answer, text] : std::vector<sCase>{
             {qve_MicInCnt, 5, "qve_MicInCnt is 5"},
             {qve_RecvOutCnt, 5, "qve_RecvOutCnt is 5"},
             {qve_RefInCnt, -1, "qve_RefInCnt is -1"},
             {qve_FrameShift, 0, "qve_FrameShift is 0"},
             {qve_FrameShift, INT_MAX, "qve_FrameShift is 2147483647"},
             {qve_SampleRate, 0, "qve_SampleRate is 0"},
             {qve_MicOutCnt, 0, "Con(): failed to prepare audio processor configuration."},
             {qve_ASRMode, 2, "unsupported ASR mode found: \"2\""},
             {qve_ASRMode, 3, "qveGetData(qve_AudioTypeForASR) failed with error \"77\""},
             {qve_OpMode, {}, "qveGetData(qve_OpMode) failed with error \"77\""},
         }) {
        // Starts from the usual answers each time, so that a case differs from them in one item
        // alone.
        engine.items = usual;
        engine.items.erase(item);
        if (answer)
            engine.items[item] = *answer;
        ResultCode rc = RC_OK;
        Module const refused("sse", bsdFile.c_str(), rc, 2, false, 0);
        EXPECT_EQ(rc, RC_ERROR) << text;
        EXPECT_TRUE(log.has(text));
    }
}

TEST_F(Enhancement, RefusesBadArguments)
{
    auto const build = [](char const* name, std::string const& file, int poolSize, int port) {
        ResultCode rc = RC_OK;
        Module const refused(name, file.c_str(), rc, poolSize, false, port);
        return rc;
    };
    // An empty pool and a missing name fail the same parameter check, hence the count of 2 below.
    EXPECT_EQ(build("sse", bsdFile, 0, 0), RC_OUT_OF_MEMORY);
    EXPECT_EQ(build(nullptr, bsdFile, 1, 0), RC_OUT_OF_MEMORY);
    EXPECT_EQ(log.count(" Con: param check failed."), 2);
    EXPECT_EQ(build("sse", folder.file("missing"), 1, 0), RC_ERROR);
    EXPECT_TRUE(log.has("initQveCore(): bsdFile.open("));
    // This file can be opened, so the refusal comes from the engine and not from the file check.
    EXPECT_EQ(build("sse", folder.write("empty", ""), 1, 0), RC_ERROR);
    EXPECT_TRUE(log.has("initQveCore(): qveInitialize() failed with error \"77\""));
    // Above 65535, the highest TCP port.
    EXPECT_EQ(build("sse", bsdFile, 1, 70000), RC_ERROR);
    EXPECT_TRUE(log.has(" Con: initDebugInterface failed."));
}

TEST_F(Enhancement, TheVersionReportAsksTheEngine)
{
    for (auto const& [answer, text] :
         {std::pair{"7.1", "QVE Version: 7.1"}, {"", "QVE Version unknown"}, {nullptr, "QVE Version unknown"}}) {
        // An empty answer and a null one must both be reported as unknown.
        engine.version = answer;
        String version;
        Array<String> components;
        ASSERT_EQ(IAudioManager::getVersions(version, components), RC_OK);
        EXPECT_STREQ(components[0].printable(), text);
    }
}

TEST_F(Enhancement, CutsChunksOfAnyLengthIntoFramesAndRoutesEachGroup)
{
    // Four input channels: two microphones, then one receive and one reference channel. A format
    // with another channel count or rate is refused.
    engine.items[qve_MicInCnt] = 2;
    engine.items[qve_RecvInCnt] = engine.items[qve_RefInCnt] = engine.items[qve_RecvOutCnt] = 1;
    connect(2, false, 4);
    EXPECT_FALSE(module->requestAudioFormatSupported(0, pcm(16000, 160, 3)));
    EXPECT_FALSE(module->requestAudioFormatSupported(0, pcm(8000, 160, 4)));
    out.start();

    int sent = 0;
    std::vector<sConsumption> expected;
    // The lengths add up to 1600 samples, ten frames, and several of them end in the middle of a
    // frame.
    for (int const length : {480, 96, 96, 32, 416, 160, 16, 304}) {
        Samples chunk;
        // Channel c counts up from 5000 * c, so a value tells its channel: the second output must
        // start at 10000, the receive channel, and the reference at 15000.
        for (int channel = 0; channel < 4; ++channel)
            chunk = concat(chunk, numbered(length, 5000 * channel + sent));
        sent += length;
        // A stamp is the time of a chunk's last sample, at 16 samples per millisecond. The first
        // chunk ends at 1000 + 480 / 16 = 1030, and its three frames get 1010, 1020 and 1030.
        expected.push_back({1000 + sent / 16});
        mic->push(chunk, expected.back().timeStamp);
        // Holds even when a chunk ends within a frame, as after 480 + 96 samples: the module keeps
        // the samples but not the chunk.
        EXPECT_EQ(mic->outstanding(), 0);
    }

    EXPECT_EQ(out.samples(0), numbered(1600));
    EXPECT_EQ(out.samples(1), numbered(1600, 10000));
    EXPECT_EQ(engine.lastReference, numbered(1600, 15000));
    EXPECT_THAT(out.timeStamps(), ElementsAre(1010, 1020, 1030, 1040, 1050, 1060, 1070, 1080, 1090, 1100));
    EXPECT_EQ(mic->consumptions(), expected);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, TheStreamEndsOnlyAfterAParkedChunk)
{
    start(2, TestConsumer::Manual);
    mic->beginsStream = true;
    // Five frames for a pool of two: after 320 samples no output chunk is free, and the input
    // chunk stays with the module. The close has to wait behind it.
    mic->push(numbered(800));
    mic->close();
    EXPECT_EQ(mic->outstanding(), 1);
    EXPECT_EQ(out.closes, 0);
    EXPECT_TRUE(out.sink().requestIsActive());

    out.drain();
    EXPECT_EQ(out.samples(), numbered(800));
    EXPECT_EQ(out.closes, 1);
    EXPECT_FALSE(out.sink().requestIsActive());
    // One partial reset for the marked chunk, made before the engine saw a frame.
    EXPECT_THAT(engine.framesAtPartialResets, ElementsAre(0));
}

TEST_F(Enhancement, AStreamThatBeginsWhileTheLastEndIsAnnouncedIsProcessed)
{
    start(2);
    // Runs inside the first close announcement. The stream it starts has to be processed and
    // closed as well, which makes two closes.
    out.onNextClose = [this] {
        out.start();
        mic->push(numbered(160));
        mic->close();
    };
    mic->close();
    EXPECT_EQ(out.samples(), numbered(160));
    EXPECT_EQ(out.closes, 2);
}

TEST_F(Enhancement, ALateAnnouncementDoesNotDumpTheEndOfTheStream)
{
    start(2, TestConsumer::Manual);
    mic->queue(numbered(160));
    mic->close();
    // Comes after the close and brings nothing new. It must not pass for the start of another
    // stream, which would dump the waiting output as in the next test.
    mic->source().announceChunksAvailable();
    out.drain();
    EXPECT_EQ(out.samples(), numbered(160));
    EXPECT_EQ(out.closes, 1);
}

TEST_F(Enhancement, ANewStreamDropsWhatIsLeftOfTheOldOneAndHasItsOwnTimes)
{
    start(2, TestConsumer::Manual);
    // One frame goes to the output and 80 samples remain. Had they survived into the new stream,
    // its samples would be shifted and its first stamp would not be 5010.
    mic->push(numbered(240), 1015);
    mic->close();

    // Lets the producer announce again without a new start from the consumer.
    mic->active = true;
    mic->push(numbered(320, 1000), 5020);
    EXPECT_TRUE(log.has("announceChunksAvailable(): The sink did not request 1 announced chunks, they were dumped."));
    out.drain();
    EXPECT_EQ(out.samples(), numbered(320, 1000));
    EXPECT_THAT(out.timeStamps(), ElementsAre(5010, 5020));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, ASecondStartDumpsTheOutputAndLetsWaitingInputGoOn)
{
    start(2, TestConsumer::Manual);
    // Two frames fill the pool and the last 160 samples wait. The second start dumps the two
    // frames, and the waiting part, from sample 320, is what comes out.
    mic->push(numbered(480));
    out.start();
    EXPECT_TRUE(log.has("requestStartGeneratingData(): The sink did not request 2 announced chunks"));
    EXPECT_EQ(mic->starts, 2);
    out.drain();
    EXPECT_EQ(out.samples(), numbered(160, 320));
}

// Two streams of 800 samples run in each case, the first cut off by a restart after two of its
// five frames were fetched. With chunks of 160, two are consumed and 3 aborted. With chunks of
// 100, the two frames cover 320 samples and so the first three chunks, which leaves 5 of 8
// aborted.
TEST_F(Enhancement, DumpedOutputReportsItsInputAsAbortedInTurn)
{
    start(8, TestConsumer::Manual);
    struct sCase
    {
        int length;
        bool midStream;
        bool holding; ///< on to the second chunk when it restarts, so that the dumped input is reported with it
        int aborted;
    };
    std::size_t reported = 0;
    long long begin = 1000;
    for (auto const& [length, midStream, holding, aborted] : {sCase{160, false, false, 3}, sCase{100, false, false, 5},
                                                              sCase{100, true, false, 5}, sCase{100, true, true, 5}}) {
        SCOPED_TRACE(testing::Message() << length
                                        << (midStream ? " restarted in mid-stream" : " restarted after the end")
                                        << (holding ? ", holding a chunk" : ""));
        // The copy of `length` is needed because C++17 does not let a lambda capture a structured
        // binding.
        auto const stream = [&, length = length] {
            for (int sent = length; sent <= 800; sent += length)
                mic->push(numbered(length), begin + sent / 16);
            // Streams last 50 ms and start 100 ms apart, so sorted time stamps prove that reports
            // kept their order across the restart.
            begin += 100;
        };
        out.start();
        stream();
        if (!midStream)
            mic->close();
        EXPECT_TRUE(out.fetch() && out.giveBack() && out.fetch());
        EXPECT_TRUE(holding || out.giveBack());
        out.start();
        stream();
        mic->close();
        out.drain();

        std::vector<sConsumption> reports = mic->consumptions();
        // The producer's list grows over the whole test; this drops the reports of earlier cases
        // and remembers the new total.
        reports.erase(reports.begin(), reports.begin() + std::exchange(reported, reports.size()));
        EXPECT_EQ(reports.size(), 2 * 800U / length);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                                   [](auto const& a, auto const& b) { return a.timeStamp < b.timeStamp; }));
        EXPECT_EQ(
            std::count_if(reports.begin(), reports.end(), [](auto const& report) { return report.type == kAborted; }),
            aborted);
    }
    EXPECT_EQ(mic->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, FailedFramesCostNeitherChunksNorTheTimeStamps)
{
    // Counted from 0: of the five frames, the first and the last succeed.
    engine.failingFrames = {1, 2, 3};
    start(2);
    mic->pushAll(numbered(800), 1000);
    EXPECT_EQ(out.samples(), concat(numbered(160), numbered(160, 640)));
    // The last frame ends with the last chunk and so carries its stamp, despite the three failures
    // before it.
    EXPECT_THAT(out.timeStamps(), ElementsAre(1004, 1043));
    // All 8 chunks are reported, also those whose samples went into failed frames.
    EXPECT_EQ(mic->consumptions().size(), 8U);
    EXPECT_EQ(mic->abort(), RC_OK);
    EXPECT_THAT(log.errors(),
                testing::AllOf(testing::SizeIs(3), testing::Each("requestChunksAndProcess(): qveProcess error=77 .")));
}

TEST_F(Enhancement, AFailedFrameIsReportedInTurnToAConsumerThatHoldsItsChunks)
{
    engine.failingFrames = {2, 4};
    start(4, TestConsumer::Holding);
    for (long long const stamp : {1010, 1020, 1030, 1040})
        mic->push(numbered(160), stamp);
    EXPECT_THAT(mic->consumptions(), IsEmpty()) << "the consumer has not played anything yet";

    // The third frame failed, so its input is reported along with the second at 2010. The fifth
    // fails when nothing is held any more and takes the last time, 2020.
    for (long long const playedAt : {2000, 2010, 2020})
        out.giveBack(playedAt);
    mic->push(numbered(160), 1050);
    EXPECT_EQ(mic->consumptions(), (std::vector<sConsumption>{{2000}, {2010}, {2010}, {2020}, {2020}}))
        << "with nothing before it, a failed frame is reported at the time of the last consumption";
    EXPECT_EQ(mic->outstanding(), 0);
}

TEST_F(Enhancement, TheEndOfAStreamReportsTheInputThatMakesNoFrameWithTheLastFrame)
{
    start(2, TestConsumer::Holding);
    // 300 samples make one frame and leave 140 over. The third chunk has no sample in that frame,
    // yet is reported with it when the frame is given back.
    for (long long const stamp : {1006, 1013, 1019})
        mic->push(numbered(100), stamp);
    mic->close();
    EXPECT_EQ(out.closes, 1);
    EXPECT_THAT(mic->consumptions(), IsEmpty());

    out.giveBack(2000);
    EXPECT_EQ(mic->consumptions(), (std::vector<sConsumption>{{1996}, {2003}, {2006}}));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, AdaptsWithoutAConsumerAndKeepsTheInputRunning)
{
    out.pace = TestConsumer::Manual;
    connect(1, true);
    // No consumer has started, but the engine gets its three frames and the input is reported at
    // its own time stamp. No output chunk is made.
    mic->push(numbered(480), 1030);
    EXPECT_EQ(engine.frames, 3);
    EXPECT_THAT(mic->consumptions(), ElementsAre(sConsumption{1030}));
    EXPECT_FALSE(out.sink().requestIsActive());
    EXPECT_FALSE(out.fetch());

    out.start();
    EXPECT_TRUE(out.sink().requestIsActive());
    // The only output chunk takes the first frame and the second has to wait. Once the consumer
    // stops, that frame is processed without an output chunk.
    mic->push(numbered(320, 480), 1050);
    EXPECT_EQ(mic->outstanding(), 1);

    out.stop();
    EXPECT_EQ(out.closes, 1);
    EXPECT_EQ(mic->outstanding(), 0) << "adapting needs no output chunk";
    out.drain();
    EXPECT_EQ(out.samples(), numbered(160, 480));
    EXPECT_EQ(mic->consumptions().size(), 2U);
    // The consumer's start and stop must not reach the producer, whose input runs from the
    // connection to the deactivation.
    EXPECT_EQ(mic->starts, 1);
    EXPECT_EQ(mic->stops, 0);

    EXPECT_EQ(manager().deActivateScenario("all"), RC_OK);
    EXPECT_EQ(mic->stops, 1);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, AnAbortReturnsEverythingAndKeepsTheEngine)
{
    start(2, TestConsumer::Holding);
    // Makes the consumer keep its chunks through the abort, so they come back too late.
    out.clings = true;
    mic->push(numbered(100), 1006);
    // The 600 samples hold three frames: two are with the consumer and the third waits in this
    // chunk. The first chunk has been returned but not yet reported, so both are reported as
    // aborted.
    mic->push(numbered(500), 1037);
    EXPECT_EQ(mic->abort(), RC_OK);

    EXPECT_EQ(out.aborts, 1);
    EXPECT_EQ(mic->outstanding(), 0);
    EXPECT_THAT(mic->consumptions(), ElementsAre(sConsumption{-1, kAborted}, sConsumption{-1, kAborted}));
    EXPECT_TRUE(log.has("requestAbortProcessing(): There are 2 chunks not returned by the sink"));
    EXPECT_EQ(engine.resets, 0);

    out.drain();
    // Each late return is refused. The 320 samples pushed afterwards need both output chunks, so
    // the pool must be whole again.
    EXPECT_EQ(log.count("announceReturnedAudioChunk(): chunk state violation"), 2);
    out.forget();
    mic->push(numbered(320, 7000));
    EXPECT_EQ(out.samples(), numbered(320, 7000));
}

TEST_F(Enhancement, InputAnnouncedFromInsideAnAbortIsProcessedAfterIt)
{
    start(1, TestConsumer::Holding);
    mic->push(numbered(320));
    // Runs while the abort returns the waiting chunk. The nested abort succeeds without announcing
    // a second one, and the new input is processed once the outer abort is over.
    mic->onNextReturn = [this] {
        EXPECT_EQ(mic->abort(), RC_OK);
        mic->push(numbered(160, 7000));
    };
    EXPECT_EQ(mic->abort(), RC_OK);
    EXPECT_EQ(out.aborts, 1);
    EXPECT_EQ(out.samples(), concat(numbered(160), numbered(160, 7000)));
}

TEST_F(Enhancement, AThreadThatAnAbortWaitsForIsNotMadeToWaitForTheAbort)
{
    start(1, TestConsumer::Holding);
    mic->push(numbered(320));
    mic->onNextReturn = [this] {
        // The join makes the abort wait for this thread. If the push or the stop waited for the
        // abort in turn, neither could end.
        std::thread([this] {
            mic->push(numbered(160, 7000));
            out.stop();
        }).join();
    };
    EXPECT_EQ(mic->abort(), RC_OK);
    EXPECT_EQ(mic->stops, 1);
}

TEST_F(Enhancement, LendsNothingDuringAnAbort)
{
    start(1, TestConsumer::Manual);
    mic->push(numbered(320));
    mic->onNextReturn = [this] { out.fetch(); };
    EXPECT_EQ(mic->abort(), RC_OK);
    // An emptied hook proves that the fetch was really tried during the abort.
    EXPECT_FALSE(mic->onNextReturn);
    EXPECT_THAT(out.chunks(), IsEmpty());
}

TEST_F(Enhancement, DisconnectingReturnsTheParkedChunkAndResetsTheEngine)
{
    start(1, TestConsumer::Manual);
    mic->push(numbered(400), 1025);
    EXPECT_EQ(manager().deActivateScenario("all"), RC_OK);
    EXPECT_EQ(mic->outstanding(), 0);
    EXPECT_THAT(mic->consumptions(), ElementsAre(sConsumption{-1, kAborted}));
    // Unlike a plain abort, which leaves the engine as it is, a disconnection resets it.
    EXPECT_EQ(engine.resets, 1);

    ASSERT_EQ(manager().activateScenario("all"), RC_OK);
    out.start();
    mic->push(numbered(160, 7000), 2000);
    out.drain();
    EXPECT_EQ(out.samples(), numbered(160, 7000));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, InputAnnouncedBetweenTheDisconnectionsOfOutputAndInputLeavesNothingBehind)
{
    mic.emplace(1);
    ResultCode rc = RC_OK;
    module.emplace("sse", bsdFile.c_str(), rc, 4, false, 0);
    ASSERT_EQ(rc, RC_OK);
    out.pace = TestConsumer::Manual;
    // Two scenarios, so that output and input can be disconnected one after the other.
    ASSERT_TRUE(run({chain("in", {"mic", "sse"}), chain("out", {"sse", "out"})}));
    ASSERT_EQ(out.start(), RC_OK);

    // A deactivation's order, with the producer announcing in the middle of it.
    ASSERT_EQ(manager().deActivateScenario("out"), RC_OK);
    mic->push(numbered(480), 1030);
    ASSERT_EQ(manager().deActivateScenario("in"), RC_OK);

    ASSERT_EQ(manager().activateScenario("in"), RC_OK);
    ASSERT_EQ(manager().activateScenario("out"), RC_OK);
    ASSERT_EQ(out.start(), RC_OK);
    EXPECT_THAT(log.warnings(), IsEmpty());
    EXPECT_THAT(log.errors(), IsEmpty());

    // The producer kept the chunk that nobody was there to hear.
    mic->push(numbered(160, 7000), 2000);
    out.drain();
    // The kept 480 samples come out first with their own times. With the last 160 they make four
    // frames, just what the pool of 4 can hold.
    EXPECT_EQ(out.samples(), concat(numbered(480), numbered(160, 7000)));
    EXPECT_THAT(out.timeStamps(), ElementsAre(1010, 1020, 1030, 2000));
    EXPECT_EQ(mic->outstanding(), 0);
}

TEST_F(Enhancement, AChunkOnItsWayBackWhenTheInputDisconnectsReachesTheProducer)
{
    start(2);
    LockProbe probe;

    // The chunk is used up, and the output announced: the next release of the mutex is for the return.
    out.onNextChunks = [&] { probe.armHere([this] { EXPECT_EQ(manager().deActivateScenario("all"), RC_OK); }); };
    mic->push(numbered(160), 1010);
    // Makes sure that the deactivation really ran at the chosen moment; otherwise the checks below
    // would hold without testing it.
    ASSERT_TRUE(probe.join());

    EXPECT_EQ(mic->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, AReportOnItsWayBackWhenTheInputDisconnectsReachesTheProducer)
{
    out.pace = TestConsumer::Manual;
    connect(1, true);
    LockProbe probe;

    // While it adapts, the pass reports the input once it has returned the chunk.
    mic->onNextReturn = [&] { probe.armHere([this] { EXPECT_EQ(manager().deActivateScenario("all"), RC_OK); }); };
    mic->push(numbered(160), 1010);
    ASSERT_TRUE(probe.join());

    // The report arrives as a normal consumption and not as an abort.
    EXPECT_THAT(mic->consumptions(), ElementsAre(sConsumption{1010}));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, LosesNothingBetweenAProducerAndAConsumerThread)
{
    start(2, TestConsumer::Manual);
    Samples const signal = numbered(160 * 500);
    std::thread producer([&] {
        mic->pushAll(signal, 1000);
        mic->close();
    });
    EXPECT_TRUE(eventually([this] {
        out.drain();
        return out.closes > 0;
    }));
    producer.join();
    // The close can be announced right after a drain, with the last output still waiting.
    out.drain();

    EXPECT_EQ(out.samples(), signal);
    EXPECT_EQ(out.closes, 1);
    // 160 * 500 samples in chunks of 100.
    EXPECT_EQ(mic->consumptions().size(), 800U);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Enhancement, AbortsStartsAndStopsMayCrossTheRunningStream)
{
    // Adapting uses up input while the consumer is stopped too, so the producer's thread can run
    // to its end whatever the loop is doing.
    connect(2, true);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        mic->pushAll(numbered(100 * 1000), 1000);
        done = true;
    });
    while (!done) {
        out.start();
        out.stop();
        EXPECT_EQ(mic->source().requestAbortProcessing(), RC_OK);
    }
    producer.join();

    // Clears what the race left behind. A leftover sample or a lost output chunk would show in the
    // fresh stream below, which must come out complete.
    EXPECT_EQ(mic->abort(), RC_OK);
    EXPECT_EQ(mic->outstanding(), 0);
    out.forget();
    out.start();
    mic->push(numbered(800));
    EXPECT_EQ(out.samples(), numbered(800));
}

} // namespace
} // namespace velora::test
