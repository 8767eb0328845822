/*
 * Sends noise through sample rate converters, alone or two in a row, and compares the output with
 * what the library's own Converter makes of the same input. Most tests build a chain of producer,
 * converter and consumer, either from JSON with connect() or around a module from create(), and
 * then steer it through the consumer's pace and through hooks that act in the middle of a call.
 * Besides the samples they check the reports that travel back to the producer, one for each input
 * package, as consumed or aborted. The last tests drive the converter's core without a chain.
 */
#include "audio/resampling/InputCapacity.h"
#include "audio/resampling/SampleRateConverterCoreImpl.h"
#include "audio/resampling/SampleRateConverterImpl.h"
#include "tests/speechsrc/Converter.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LockProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

#include <thread>

namespace velora::audio {
namespace {

using namespace test;
using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::SizeIs;

constexpr long long kStart = 1000;
std::string const kRecognition = R"("filter_scope": "SRC_FILTER_SCOPE_RECOGNITION")";
std::string const kProjectSpecific = R"("filter_scope": "SRC_FILTER_SCOPE_PROJECT_SPECIFIC")";

// `keys` is placed between two commas and must therefore hold at least one key; an empty string
// would make the JSON invalid. The input format is not configured here, as it comes from the
// producer.
std::string converterJson(std::string const& name, AudioFormat const& output, std::string const& keys)
{
    return R"({"name": ")" + name + R"(", "type": "SampleRateConverter", )" + keys + ", " +
           formatJson(output.getFrequency(), output.getSamplesPerChannel(), output.getChannelCount()) + '}';
}

std::string poolOf(int chunks)
{
    return kRecognition + R"(, "ring_buffer_size": )" + std::to_string(chunks);
}

/// `heard` is what the library makes of `input`, but for the last outputs, which depend on where the calls were cut.
void expectConverted(Samples const& heard, Samples const& input, SrcConfig const& config)
{
    Samples const expected = Converter(config).convert(input);
    std::size_t const common = std::min(heard.size(), expected.size());
    // The division is an integer one: halving the rate allows a difference of 1 + 16000 / 16000 =
    // 2 samples, 8000 to 48000 Hz allows 13, and 44100 to 8000 Hz just 1. Below, only the part
    // that both results have is compared.
    EXPECT_NEAR(heard.size(), expected.size(), 1 + 2 * config.outputRate / config.inputRate);
    EXPECT_EQ(slice(heard, 0, common), slice(expected, 0, common));
}

auto reports(std::size_t count, IAudioSource::eConsumptionType type)
{
    return AllOf(SizeIs(count), Each(Field(&sConsumption::type, type)));
}

/// Runs an action, once, inside the next announcement or abort.
class MeddlingConsumer : public TestConsumer
{
public:
    using TestConsumer::TestConsumer;

    ResultCode announceChunksAvailable(int sinkIndex) override
    {
        // The base class goes first, so a consumer that fetches at once has its chunk before the
        // action runs. Its result is dropped, and the caller gets RC_OK.
        TestConsumer::announceChunksAvailable(sinkIndex);
        return runOnce_(inAnnouncement);
    }

    ResultCode requestAbortProcessing(int sinkIndex) override
    {
        TestConsumer::requestAbortProcessing(sinkIndex);
        return runOnce_(inAbort);
    }

    std::function<void()> inAnnouncement;
    std::function<void()> inAbort;

private:
    static ResultCode runOnce_(std::function<void()>& action)
    {
        if (action)
            std::exchange(action, nullptr)();
        return RC_OK;
    }
};

/// Runs an action, once, as it hands out the next chunk.
class HandingProducer final : public TestProducer
{
public:
    using TestProducer::TestProducer;
    // Leaves while the override and its hook still exist. In the base destructor this part of the
    // object would already be gone, and a request arriving then would no longer reach it.
    ~HandingProducer() override { leaveScenarios(); }

    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override
    {
        ResultCode const rc = TestProducer::requestAudioChunk(sourceIndex, chunk);
        // The chunk already counts as handed out here, but the caller hasn't got it yet.
        if (onNextHandOut)
            std::exchange(onNextHandOut, nullptr)();
        return rc;
    }

    std::function<void()> onNextHandOut;
};

class SampleRateConverter : public ManagerTest
{
protected:
    void connect(AudioFormat const& input = pcm(16000, 320), AudioFormat const& output = pcm(8000, 160),
                 std::string const& keys = kRecognition)
    {
        in.emplace("in", input);
        ASSERT_TRUE(run({chain("convert", {"in", "src", "out"})}, {converterJson("src", output, keys)}));
    }

    // Builds the module directly, for tests that must own it or bring their own core. A chain
    // finds it under the name "src" as long as it lives. The constructor reports failure through
    // `rc`, which becomes a null pointer here, so callers that expect a refusal can test for it.
    std::unique_ptr<SampleRateConverterImpl> create(AudioFormat const& output, ISampleRateConverterCore* core = nullptr)
    {
        ResultCode rc = RC_OK;
        auto module =
            std::make_unique<SampleRateConverterImpl>("src", rc, core, 4, SRC_FILTER_SCOPE_RECOGNITION, "", "",
                                                      output.getFrequency(), output.getSamplesPerChannel(), 1);
        return rc == RC_OK ? std::move(module) : nullptr;
    }

    // At 16 kHz this is 200 ms, or ten packages of 320 samples, which explains the counts of 10 in
    // many of the tests.
    Samples const signal = noise(3200, 20000);
    SrcConfig const halving = monoConfig(16000, 8000);
    std::optional<TestProducer> in;
    MeddlingConsumer out{"out"};
};

TEST_F(SampleRateConverter, ConvertsStreamAfterStreamAndCarriesTimeBothWays)
{
    connect();
    for (int stream = 1; stream <= 2; ++stream) {
        out.forget();
        EXPECT_EQ(out.start(), RC_OK);
        EXPECT_TRUE(out.sink().requestIsActive());
        in->pushAll(slice(signal, 0, 960), kStart);
        // Three packages would make 480 outputs, but the filter needs input beyond the sample that
        // it computes, so just two chunks of 160 are full before the close. The close brings out
        // the remaining 151, 471 in all.
        EXPECT_THAT(out.timeStamps(), ElementsAre(1000, 1020));

        in->close();
        in->close(); // the stream is over
        EXPECT_EQ(out.closes, stream);
        EXPECT_FALSE(out.sink().requestIsActive());
        EXPECT_THAT(out.chunks().back().samples, SizeIs(151));
        expectConverted(out.samples(), slice(signal, 0, 960), halving);
    }
    // Two streams of three packages each.
    EXPECT_THAT(in->consumptions(), reports(6, IAudioSource::CT_CONSUMED));
    EXPECT_NEAR(in->consumptions()[1].timeStamp, 1020, 1);
    EXPECT_EQ(in->starts, 2);
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, ConvertsEachChannelWithAFilterFromAFile)
{
    // The wanted filter is the second record, so the lookup has to get past another one first.
    std::string const file = kMagic + sincRecord("other", 1, 1, {1}) + sincRecord("mine", 8, 2, noise(16, 9000));
    folder.write("filters", file);
    connect(pcm(44100, 1600, 2), pcm(16000, 100, 2),
            kProjectSpecific + R"(, "filter_file": "filters", "filter_name": "mine")");
    // The channels lie one after the other: samples 0 to 1599 are the first, the rest the second.
    // Each is compared with a mono conversion of its own, so any mixing of the two would show.
    in->push(signal);
    in->close();

    SrcConfig config = externalConfig(44100, 16000, file);
    config.filterName = "mine";
    expectConverted(out.samples(0), slice(signal, 0, 1600), config);
    expectConverted(out.samples(1), slice(signal, 1600), config);
}

TEST_F(SampleRateConverter, KeepsGoingWhenTheConsumerReturnsInsideTheAnnouncement)
{
    connect(pcm(16000, 3200), pcm(8000, 160), poolOf(2));
    // One package of 3200 samples fills about ten output chunks, but the pool has two. The pass
    // has to go on with the chunks that come back while it is still announcing, and the close that
    // arrives during the first announcement must wait for the rest.
    out.inAnnouncement = [&] { in->close(); };
    in->push(signal);
    expectConverted(out.samples(), signal, halving);
    EXPECT_EQ(out.closes, 1);
}

TEST_F(SampleRateConverter, TakesInputOnlyWhileAnOutputChunkIsFree)
{
    connect(pcm(16000, 320), pcm(8000, 160), poolOf(2));
    out.pace = TestConsumer::Holding;
    in->pushAll(signal, kStart);
    in->close();
    // Two packages make a little less than two output chunks, so a third is taken. Then both
    // chunks of the pool are with the consumer and seven packages stay behind. Each chunk given
    // back makes room for about one more package.
    EXPECT_EQ(in->waiting(), 7);
    out.giveBack();
    EXPECT_EQ(in->waiting(), 6);
    // The close is held back as long as input is waiting.
    EXPECT_EQ(out.closes, 0);

    out.drain();
    expectConverted(out.samples(), signal, halving);
    EXPECT_EQ(out.closes, 1);
    EXPECT_THAT(in->consumptions(), reports(10, IAudioSource::CT_CONSUMED));
}

TEST_F(SampleRateConverter, DeliversChunksThatUseUpNoInput)
{
    // Six outputs per input frame: neither every full chunk of four nor the last one moves the window.
    in.emplace("in", pcm(8000, 80));
    auto const module = create(pcm(48000, 4));
    ASSERT_TRUE(run({chain("convert", {"in", "src", "out"})}));
    // A package may be shorter than the format's 80 samples. With about six outputs per frame, the
    // changing length makes the stream end at different places within a chunk of four.
    for (int frames = 11; frames <= 20; ++frames) {
        out.forget();
        in->push(slice(signal, 0, frames), kStart);
        in->close();
        expectConverted(out.samples(), slice(signal, 0, frames), monoConfig(8000, 48000));
    }
    EXPECT_EQ(out.closes, 10);
    EXPECT_THAT(in->consumptions(), reports(10, IAudioSource::CT_CONSUMED));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, ReportsEveryPackageOfAStreamThatIsStampedOrPlayedAtZero)
{
    connect();
    out.pace = TestConsumer::Holding;
    for (bool const playedAtZero : {false, true}) {
        SCOPED_TRACE(playedAtZero);
        out.forget();
        out.start();
        in->pushAll(signal, 0);
        in->close();
        // Gives back chunk after chunk, first without a playing time and then with the time 0.
        // Zero is a valid time in both directions and must not be taken for a missing one, or
        // packages would go unreported.
        while (out.giveBack(playedAtZero ? std::optional<long long>(0) : std::nullopt)) {
        }
        expectConverted(out.samples(), signal, halving);
        EXPECT_EQ(out.timeStamps().front(), 0);
    }
    EXPECT_THAT(in->consumptions(), reports(20, IAudioSource::CT_CONSUMED));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, AStreamThatBeginsWhileTheLastOneEndsIsNotForgotten)
{
    connect();
    in->push(slice(signal, 0, 320), kStart);
    // The first package alone makes about 151 outputs, less than a chunk, so nothing was announced
    // yet. The hook therefore runs in the announcement that the close below causes, and a whole
    // second stream begins and ends inside it.
    out.inAnnouncement = [&] {
        out.forget();
        in->pushAll(signal, kStart);
        in->close();
    };
    in->close();
    expectConverted(out.samples(), signal, halving);
    EXPECT_EQ(out.closes, 2);
    // One package of the first stream and ten of the second.
    EXPECT_THAT(in->consumptions(), reports(11, IAudioSource::CT_CONSUMED));
}

TEST_F(SampleRateConverter, AStartDumpsWhatWasNeverRequestedAndReportsItsInputAsAborted)
{
    connect();
    out.pace = TestConsumer::Manual;
    struct sCase
    {
        bool midStream;
        bool holding; ///< on to the second chunk when it restarts, so that the dumped input is reported with it
        int aborted;
    };
    std::size_t reported = 0;
    long long begin = kStart;
    for (auto const& [midStream, holding, aborted] :
         {sCase{false, false, 4}, sCase{true, false, 2}, sCase{true, true, 2}}) {
        SCOPED_TRACE(testing::Message() << (midStream ? "restarted in mid-stream" : "restarted after the end")
                                        << (holding ? ", holding a chunk" : ""));
        // Each case begins a second later, and its second stream 100 ms after the first, which is
        // the length of 1600 samples. The time stamps thus rise through the whole case, and the
        // sorted check below can tell whether reports come out of order.
        begin += 1000;
        out.start();
        in->pushAll(slice(signal, 0, 1600), begin);
        if (!midStream)
            in->close();
        // Two chunks are fetched and the first is returned; the second goes back too unless the
        // case holds on to it.
        EXPECT_TRUE(out.fetch() && out.giveBack() && out.fetch());
        EXPECT_TRUE(holding || out.giveBack());
        out.start();
        // After the restart, nothing of the old stream may be left to fetch.
        EXPECT_FALSE(out.fetch());

        in->pushAll(slice(signal, 0, 1600), begin + 100);
        in->close();
        out.drain();
        std::vector<sConsumption> stream = in->consumptions();
        // Cuts off the reports of the earlier cases and remembers the new total. The size is taken
        // before the erase, so it counts the reports since the start of the test. What remains are
        // five packages of each of the two streams.
        stream.erase(stream.begin(), stream.begin() + std::exchange(reported, stream.size()));
        ASSERT_THAT(stream, SizeIs(10));
        EXPECT_TRUE(std::is_sorted(stream.begin(), stream.end(),
                                   [](auto const& a, auto const& b) { return a.timeStamp < b.timeStamp; }));
        EXPECT_EQ(std::count_if(stream.begin(), stream.end(),
                                [](auto const& report) { return report.type == IAudioSource::CT_ABORTED; }),
                  aborted);
    }
    EXPECT_EQ(log.count("announced audio chunks, they were dumped now."), 3);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, AnAbortWaitsForTheRunningPassAndDropsEverything)
{
    connect();
    log.setLevel(common::logging::LL_INFO);
    out.pace = TestConsumer::Holding;
    out.clings = true;
    std::thread aborter;
    // The abort comes from a second thread while the pass is stuck in this announcement. Once the
    // request is inactive, that abort is under way, yet the consumer hasn't been told, because the
    // pass must end first. Another abort at this point returns at once instead of waiting.
    out.inAnnouncement = [&] {
        aborter = std::thread([&] { EXPECT_EQ(in->abort(), RC_OK); });
        EXPECT_TRUE(eventually([&] { return !out.sink().requestIsActive(); }));
        EXPECT_EQ(in->abort(), RC_OK);
        EXPECT_EQ(out.aborts, 0);
    };
    in->pushAll(slice(signal, 0, 640), kStart);
    // Joining inside the hook would block for good: the abort waits for the pass, and the pass
    // waits for the hook.
    aborter.join();

    EXPECT_EQ(out.aborts, 1);
    EXPECT_THAT(in->consumptions(), reports(2, IAudioSource::CT_ABORTED));
    EXPECT_TRUE(log.has("abort already running."));
    // Two packages make one full output chunk, and the consumer clings to it through the abort.
    EXPECT_TRUE(log.has("1 audio chunks were not returned by the connected sink."));

    out.forget();
    in->pushAll(signal, kStart);
    in->close();
    expectConverted(out.samples(), signal, halving);
}

TEST_F(SampleRateConverter, CanBeAbortedAndRestartedFromInsideItsOwnCalls)
{
    connect();
    // Here the abort comes from the thread that runs the pass, so waiting for the pass to end
    // would mean waiting for itself. The abort then calls the consumer, whose hook plays a
    // complete new stream before the first call has returned.
    out.inAnnouncement = [&] { in->abort(); };
    out.inAbort = [&] {
        // Drops what was heard of the first stream, so that the comparison below covers the second
        // one alone.
        out.forget();
        out.start();
        in->pushAll(signal, kStart);
        in->close();
    };
    in->pushAll(noise(640, 100, 2), kStart);
    expectConverted(out.samples(), signal, halving);
    EXPECT_EQ(out.closes, 1);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, KeepsItsInputForTheNextConsumerButNotForTheNextProducer)
{
    in.emplace("in", pcm(16000, 100));
    auto const module = create(pcm(8000, 160));
    ASSERT_TRUE(run({chain("feed", {"in", "src"}), chain("listen", {"src", "out"})}));
    in->pushAll(slice(signal, 0, 600), kStart);
    // Taken before the deactivation, this count is the index of the first report that the
    // deactivation causes.
    std::size_t const consumed = in->consumptions().size();

    ASSERT_EQ(manager().deActivateScenario("listen"), RC_OK);
    EXPECT_THAT(in->consumptions(), SizeIs(6));
    EXPECT_EQ(in->consumptions()[consumed].type, IAudioSource::CT_ABORTED);
    ASSERT_EQ(manager().activateScenario("listen"), RC_OK);
    // The stream goes on at sample 600, 37.5 ms after its start. The consumer doesn't forget its
    // earlier chunks, so the comparison with the whole signal shows that no sample was lost or
    // doubled while nobody listened.
    in->pushAll(slice(signal, 600), kStart + 37);
    in->close();
    expectConverted(out.samples(), signal, halving);
    EXPECT_THAT(in->consumptions(), SizeIs(32));

    // This package belongs to the old connection. If any of it survived the reconnection of the
    // producer, the next stream would begin with foreign samples and differ from the expected
    // output.
    in->push(noise(100, 100), kStart);
    ASSERT_EQ(manager().deActivateScenario("feed"), RC_OK);
    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    out.forget();
    in->pushAll(signal, 2 * kStart);
    in->close();
    expectConverted(out.samples(), signal, halving);
    EXPECT_NEAR(out.timeStamps().front(), 2 * kStart + 14, 1);
    // 32 packages from before, the single one, and 32 of the new stream.
    EXPECT_THAT(in->consumptions(), SizeIs(65));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, InputAnnouncedBetweenTheDisconnectionsOfOutputAndInputLeavesNothingBehind)
{
    in.emplace("in", pcm(16000, 320));
    auto const module = create(pcm(8000, 160));
    out.pace = TestConsumer::Manual;
    ASSERT_TRUE(run({chain("feed", {"in", "src"}), chain("listen", {"src", "out"})}));
    ASSERT_EQ(out.start(), RC_OK);

    // A deactivation's order, with the producer announcing in the middle of it.
    ASSERT_EQ(manager().deActivateScenario("listen"), RC_OK);
    in->pushAll(slice(signal, 0, 960), kStart);
    ASSERT_EQ(manager().deActivateScenario("feed"), RC_OK);

    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    ASSERT_EQ(manager().activateScenario("listen"), RC_OK);
    ASSERT_EQ(out.start(), RC_OK);
    EXPECT_THAT(log.warnings(), IsEmpty());
    EXPECT_THAT(log.errors(), IsEmpty());

    // The producer kept the chunks that nobody was there to hear.
    in->pushAll(slice(signal, 960), kStart + 60);
    in->close();
    out.drain();
    expectConverted(out.samples(), signal, halving);
    EXPECT_EQ(in->outstanding(), 0);
}

TEST_F(SampleRateConverter, AChunkOnItsWayBackWhenTheInputDisconnectsReachesTheProducer)
{
    HandingProducer mic("mic", pcm(16000, 320));
    ASSERT_TRUE(run({chain("convert", {"mic", "src", "out"})}, {converterJson("src", pcm(8000, 160), kRecognition)}));
    ASSERT_EQ(out.start(), RC_OK);
    LockProbe probe;

    // The pass holds the chunk only until it has read it: the next release of the mutex is for the return.
    mic.onNextHandOut = [&] { probe.armHere([this] { EXPECT_EQ(manager().deActivateScenario("convert"), RC_OK); }); };
    mic.push(slice(signal, 0, 320), kStart);
    // Fails if the deactivation never ran, in which case the checks below would prove nothing.
    ASSERT_TRUE(probe.join());

    EXPECT_EQ(mic.outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, TwoInARowLoseNothingBetweenThreads)
{
    in.emplace("in", pcm(16000, 160));
    out.pace = TestConsumer::Manual;
    ASSERT_TRUE(
        run({chain("convert", {"in", "up", "down", "out"})},
            {converterJson("up", pcm(44100, 300), poolOf(2)), converterJson("down", pcm(8000, 70), poolOf(3))}));
    Samples const input = noise(32000, 20000);
    // Producer and consumer work on different threads, and the pools of two and three chunks are
    // small enough that each side keeps having to wait for the other.
    std::thread producer([&] {
        in->pushAll(input, kStart);
        in->close();
    });
    // Each poll drains first and then looks for the close, since the stream can't end before the
    // consumer has made room for it.
    EXPECT_TRUE(eventually([&] { return out.drain(), out.closes > 0; }));
    producer.join();
    out.drain();

    // The expected signal goes through the library twice, by way of 44100 Hz, because a direct
    // conversion to 8000 Hz would give other samples.
    expectConverted(out.samples(), Converter(monoConfig(16000, 44100)).convert(input), monoConfig(44100, 8000));
    EXPECT_THAT(in->consumptions(), reports(200, IAudioSource::CT_CONSUMED));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, AllocatesNothingOnceWarm)
{
    connect(pcm(44100, 441), pcm(16000, 256));
    // One second of input, 100 packages, brings the pools to their working size. The same amount
    // again must then get by with what is there.
    in->pushAll(noise(44100, 100), kStart);
    HeapProbe const heap;
    in->pushAll(noise(44100, 100), 2 * kStart);
    EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(SampleRateConverter, RefusesFormatsThatItCannotConvertEveryTime)
{
    EXPECT_EQ(inputCapacityFor(pcm(16000, 320), pcm(8000, 160)), 1216);
    EXPECT_EQ(inputCapacityFor(pcm(8000, 160), pcm(16000, 320)), 736);

    // The limits are met closely: 2731 samples at 8000 Hz need 16386 at 48000 Hz, while the 2730
    // of the next test need 16380 and are accepted. 8000 / 808000 is 0.99 %, which becomes 0 as a
    // whole number.
    std::pair<AudioFormat, AudioFormat> const refused[] = {
        {pcm(16000, 320, 2), pcm(8000, 160)},                                    // by the core
        {AudioFormat(), pcm(8000, 160)},      {pcm(808000, 320), pcm(8000, 10)}, // a ratio of 0 %
        {pcm(8000, 1 << 30), pcm(80, 10)},                                       // a capacity beyond 32 bits
        {pcm(48000, 480), pcm(8000, 2731)},                                      // more input than one call looks at
        {pcm(8000, 160), pcm(48000, 16385)},                                     // more output than one call delivers
    };
    for (auto const& [input, output] : refused) {
        auto const module = create(output);
        EXPECT_FALSE(module->requestAudioFormatSupported(0, input)) << input.getFrequency();
        // Asked twice, because a refusal must not leave a state behind that lets the same format
        // through the second time. The module also stays usable, as the accepted format after it
        // shows.
        EXPECT_FALSE(module->requestAudioFormatSupported(0, input)) << input.getFrequency();
        EXPECT_TRUE(module->requestAudioFormatSupported(0, output));
    }
}

TEST_F(SampleRateConverter, FillsTheLargestChunkThatItAccepts)
{
    connect(pcm(48000, 480), pcm(8000, 2730));
    in->pushAll(noise(48000, 100), kStart);
    // One second makes about 8000 samples: two chunks of 2730 are full, and a third would need
    // 8190.
    EXPECT_THAT(out.chunks(), SizeIs(2));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(SampleRateConverter, RefusesFilterKeysThatDoNotFitTheScope)
{
    ASSERT_EQ(configure({chain("unused", {"in", "out"})},
                        {converterJson("file", pcm(8000, 160), kRecognition + R"(, "filter_file": "f")"),
                         converterJson("name", pcm(8000, 160), kRecognition + R"(, "filter_name": "f")"),
                         converterJson("none", pcm(8000, 160), kProjectSpecific)}),
              RC_OK);
    // The first entry spells out std::pair because the element type is deduced from it; bare
    // braces have no type. "unknown" stands in no configuration, and the empty name is refused as
    // such.
    for (auto const& [name, reason] : {std::pair{"file", R"("filter_file" is configured (.json) although)"},
                                       {"name", R"("filter_name" is configured (.json) although)"},
                                       {"none", R"(mandatory module parameter "filter_file")"},
                                       {"unknown", "getAudioModuleConfig() failed."},
                                       {"", R"(invalid parameter "instanceName")"}}) {
        ResultCode rc = RC_OK;
        SampleRateConverterImpl const module(name, rc);
        EXPECT_EQ(rc, RC_ERROR);
        EXPECT_TRUE(log.has(reason));
    }
}

TEST_F(SampleRateConverter, SurvivesEachFailedAllocation)
{
    auto const setUp = [&] {
        auto const module = create(pcm(8000, 160));
        return module && module->requestAudioFormatSupported(0, pcm(16000, 320));
    };
    ASSERT_TRUE(setUp()); // the registry grows once
    // A set-up may fail, but only if an allocation really failed in it. Otherwise it has to
    // succeed.
    failEachAllocation([&](HeapProbe& heap) { EXPECT_TRUE(setUp() || heap.hasFailed()); });
}

TEST_F(SampleRateConverter, UsesAnInjectedCoreAndRefusesCallsWhileItShutsDown)
{
    // Declared before the module and so destroyed after it; the module uses the core through a
    // plain pointer.
    SampleRateConverterCoreImpl core("core");
    auto module = create(pcm(8000, 160), &core);
    EXPECT_TRUE(module->requestAudioFormatSupported(0, pcm(16000, 320)));
    module->leaveScenarios();
    EXPECT_EQ(module->announceChunksAvailable(0), RC_ERROR);
    EXPECT_TRUE(log.has("announceChunksAvailable(): run permission not granted - shutdown is currently running."));
    module.reset();
    // The core is still alive after its module is gone, and its capacity is the one that
    // inputCapacityFor() gives for these formats, so the module did configure it.
    EXPECT_EQ(core.getCapacity(), 1216);
}

TEST(SampleRateConverterCore, KeepsItsInputOnlyForAnEqualConfiguration)
{
    SampleRateConverterCoreImpl core("core");
    ISampleRateConverterCore::Configuration configuration(1000, SRC_FILTER_SCOPE_AUDIBILITY, pcm(16000, 320, 2),
                                                          pcm(8000, 160, 2), "", nullptr);
    Array<short> samples(640);
    ASSERT_EQ(core.configure(configuration), RC_OK);
    ASSERT_EQ(core.insert(samples), RC_OK);
    EXPECT_EQ(core.configure(configuration), RC_OK);
    // 640 samples in two channels are 320 frames, and 1000 - 320 = 680. The second, equal
    // configure() left them in place.
    EXPECT_EQ(core.getCapacity(), 680);

    // A different package length alone makes the configuration unequal, although rates and filter
    // stay the same. The input is dropped and the full capacity is back.
    configuration.inputFormat = pcm(16000, 100, 2);
    EXPECT_EQ(core.configure(configuration), RC_OK);
    EXPECT_EQ(core.getCapacity(), 1000);
    EXPECT_EQ(configuration.toString(),
              "{maxInputCapacity=1000, filterScope=SRC_FILTER_SCOPE_AUDIBILITY, inputFormat={frequency=16000, "
              "samplesPerChannel=100, channelCount=2}, outputFormat={frequency=8000, samplesPerChannel=160, "
              "channelCount=2}, filterFile=, filterName=}");
}

TEST(SampleRateConverterCore, SaysWhyItIsNotConfigured)
{
    LogCapture const log;
    SampleRateConverterCoreImpl core("core");
    ISampleRateConverterCore::Configuration configuration(1000, SRC_FILTER_SCOPE_PROJECT_SPECIFIC, pcm(16000, 320),
                                                          pcm(8000, 160), "missing.flt", "");
    EXPECT_EQ(core.configure(configuration), RC_ERROR);
    EXPECT_TRUE(log.has(R"(failed to open filter file "missing.flt")"));
    EXPECT_TRUE(log.has("| ERROR | SRC_INVALID_ARGUMENT: PROJECT_SPECIFIC"));
    EXPECT_TRUE(log.has("configure(): srcCreate() failed with result=SRC_INVALID_ARGUMENT."));

    // A value that the core doesn't support; it is named "unknown" in the message.
    configuration.filterScope = static_cast<SRCFilterScope>(3);
    EXPECT_EQ(core.configure(configuration), RC_ERROR);
    EXPECT_TRUE(log.has(R"(filter scope "unknown" is not supported.)"));
    // After failed configurations the core can still be called: it answers 0 and logs the reason.
    EXPECT_EQ(core.getNumResultingSamples(), 0);
    EXPECT_TRUE(log.has("getNumResultingSamples(): instance is not initialized."));
}

} // namespace
} // namespace velora::audio
