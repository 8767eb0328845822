/*
 * Checks the generic consumer and processor modules, from refused arguments and lookup of their
 * ends to whole streams through a running manager, and the loop that folds nested triggers into
 * further passes. Most tests initialise the fixture's processor as "through" and then place it
 * between a test producer and a test consumer. What the modules did is read from return codes,
 * from the error log and from the records those two ends keep.
 */
#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/framework/PassLoop.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

Array<AudioFormat> formats(int count)
{
    return toArray(std::vector(count, pcm(16000, 320)));
}

// The processor sits in an `optional` so that a test can destroy it while its neighbours live on.
// It starts uninitialised, and `init()` gives it one format for each source and sink.
class GenericModules : public ManagerTest
{
protected:
    ResultCode init(std::initializer_list<String> sources, std::initializer_list<String> sinks)
    {
        return processor->initAudioProcessor("through", Array<String>::of(sources), Array<String>::of(sinks),
                                             formats(sources.size()), formats(sinks.size()));
    }

    std::optional<GenericAudioProcessorImpl> processor{std::in_place};
};

TEST_F(GenericModules, BadArgumentsLeaveAModuleUninitialised)
{
    struct sCase
    {
        Array<String> names;
        Array<AudioFormat> formats;
        ResultCode result;
        std::vector<std::string> errors;
    };
    // The colon is refused in a sink name because it separates module and end in a chain, as in
    // "through:b". The last case fails without logging an error.
    for (sCase const& bad : std::vector<sCase>{
             {Array<String>::sharedInvalid(), formats(1), RC_ERROR, {" Con: sinkNames array is invalid"}},
             {Array<String>::of({"a"}),
              Array<AudioFormat>::sharedInvalid(),
              RC_ERROR,
              {" Con: audioFormatSinks array is invalid"}},
             {Array<String>::of({"a", "b"}),
              formats(1),
              RC_ERROR,
              {" Con: count of sinks doesn't match given count of audio formats"}},
             {Array<String>::of({"a", "b:c"}),
              formats(2),
              RC_OUT_OF_MEMORY,
              {"Con: invalid name for sink \"b:c\".", " Con: creation of internal sink object failed."}},
             {Array<String>::of({"a", nullptr}), formats(2), RC_ERROR, {}}}) {
        // Leaves only the lines of the current case to compare.
        log.clear();
        ResultCode rc = RC_OK;
        GenericAudioConsumerImpl const consumer("consumer", bad.names, bad.formats, rc);
        EXPECT_EQ(rc, bad.result);
        // -1 marks a module that was never initialised, as distinct from one with 0 sinks.
        EXPECT_EQ(consumer.getNumSinks(), -1);
        EXPECT_EQ(log.errors(), bad.errors);
    }
}

TEST_F(GenericModules, EndsAreFoundByIndexAndName)
{
    IAudioSource const* source = nullptr;
    EXPECT_EQ(processor->getAudioSource(0, source), RC_ERROR);
    ASSERT_EQ(init({"left", "right"}, {"in"}), RC_OK);
    // A second initialisation is refused and leaves the first one's two sources in place.
    EXPECT_EQ(init({"again"}, {"again"}), RC_ERROR);
    EXPECT_EQ(processor->getNumSources(), 2);

    ASSERT_EQ(processor->getAudioSourceByName("right", source), RC_OK);
    EXPECT_EQ(processor->getAudioSourceByName("Left", source), RC_ERROR);
    EXPECT_EQ(processor->getAudioSourceByName(nullptr, source), RC_ERROR);
    EXPECT_EQ(processor->getAudioSource(2, source), RC_ERROR);
    // The three failed lookups before this have left the pointer at the source found last.
    EXPECT_STREQ(source->getSourceName(), "right");

    // The second output has no input to pass a request to.
    EXPECT_EQ(processor->requestChunksAvailable(1), 0);
    // The list is exact and in order. The request for index 1 accounts for the last two lines, and
    // the refused second initialisation adds none.
    EXPECT_THAT(log.errors(),
                ElementsAre("checkInstanceAndSourceIndex(): instance is not valid",
                            "getAudioSourceByName: Audio source not found.", "Source index (2) out of range",
                            "Sink index (1) out of range", "index out of range on method requestChunksAvailable(...)"));
}

TEST_F(GenericModules, ASinkAcceptsItsFormatAlsoInShorterChunks)
{
    init({"out"}, {"in"});
    EXPECT_TRUE(processor->requestAudioFormatSupported(0, pcm(16000, 320)));
    EXPECT_TRUE(processor->requestAudioFormatSupported(0, pcm(16000, 160)));
    // Each of these differs in one respect: one sample too long, another rate, a second channel,
    // another sample type.
    for (AudioFormat const& other :
         {pcm(16000, 321), pcm(8000, 320), pcm(16000, 320, 2), AudioFormat(AudioFormat::SAMPLES_BYTES, 16000, 320, 1)})
        EXPECT_FALSE(processor->requestAudioFormatSupported(0, other));
}

TEST_F(GenericModules, AProcessorPassesEverythingThroughOnItsOwnPath)
{
    init({"a", "b"}, {"a", "b"});
    TestProducer in("in", pcm(16000, 320));
    TestConsumer out("out", TestConsumer::Holding);
    // "through:b" picks the second end, so a module that always used index 0 would fail here.
    ASSERT_TRUE(run({chain("s", {"in", "through:b", "out"})}));

    out.start();
    EXPECT_TRUE(out.sink().requestIsActive());
    // 640 samples make two chunks of 320. The consumer holds both: the first goes back with time
    // stamp 99, and the abort returns the second, hence the two different consumptions expected
    // below.
    in.pushAll(numbered(640));
    out.giveBack(99);
    in.source().announceFramesDropped();
    in.abort();
    out.stop();
    in.close();

    EXPECT_EQ(out.samples(), numbered(640));
    EXPECT_THAT(in.consumptions(), ElementsAre(sConsumption{99}, sConsumption{kNoTimeStamp, IAudioSource::CT_ABORTED}));
    // Start, stop, drop, abort and close must each cross the processor exactly once.
    EXPECT_THAT((std::vector<int>{in.starts, in.stops, out.drops, out.aborts, out.closes}), testing::Each(1));
    EXPECT_EQ(in.outstanding(), 0);

    // A module that does not leave by itself is taken out by its base.
    processor.reset();
    EXPECT_FALSE(in.source().requestIsConnected());
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(GenericModules, AProducerCanGoWhileAProcessorObjects)
{
    init({"out"}, {"in"});
    std::optional<TestProducer> in(std::in_place, "in", pcm(16000, 320));
    TestConsumer out("out", TestConsumer::Holding);
    ASSERT_TRUE(run({chain("feed", {"in", "through"}), chain("play", {"through", "out"})}));
    in->push(numbered(320));

    // The producer is destroyed while the processor's own output is still connected to the
    // consumer, which is the objection logged. The chunk that the consumer holds must be returned
    // all the same.
    in.reset();
    EXPECT_EQ(out.held(), 0) << "the chunk has gone with its producer";
    EXPECT_TRUE(log.has("announceSourceDisconnected(0): source \"out\" still connected to a sink"));
    // A new producer takes over the name. Only "feed" is activated again, and the consumer's
    // record grows from the first 320 samples to 640.
    in.emplace("in", pcm(16000, 320));
    ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
    in->push(numbered(320, 320));
    EXPECT_EQ(out.samples(), numbered(640));
}

TEST_F(GenericModules, InitialisationSurvivesEveryFailedAllocation)
{
    // One complete initialisation runs first, so that one-time growth does not fall into the
    // failing runs. Names and formats are also built outside, which leaves only the construction
    // to fail.
    init({"warms"}, {"up"});
    auto const names = Array<String>::of({"a", "b"});
    auto const two = formats(2);
    failEachAllocation([&](HeapProbe& heap) {
        ResultCode rc = RC_OK;
        GenericAudioProcessorImpl const other("other", names, names, two, two, rc);
        EXPECT_TRUE(rc == RC_OK || heap.hasFailed());
    });
}

TEST(PassLoop, ATriggerDuringAPassRunsOneMoreAfterIt)
{
    PassLoop::State state;
    std::string story;
    // A `std::function`, because the lambda has to call itself by name.
    std::function<void()> const trigger = [&] {
        for (PassLoop loop(state); loop.next();) {
            story += '(';
            // True in the first pass only, when the story is "(". Both nested triggers return
            // without a pass of their own and together cause one more, so the story becomes "()"
            // and then "()()".
            if (story.size() == 1) {
                trigger();
                trigger();
            }
            story += ')';
        }
    };
    trigger();
    EXPECT_EQ(story, "()()");
    EXPECT_FALSE(state.isRunning());
}

} // namespace
} // namespace velora::audio
