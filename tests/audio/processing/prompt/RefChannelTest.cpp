/*
 * Checks that the module "ref" gives the client the microphone in channel 0 and, in channel 1,
 * each prompt at the sample where the microphone heard it. The fixture simulates a room: speak()
 * queues a prompt, and pass() moves the clock by single milliseconds, returning played chunks and
 * capturing microphone chunks as their time comes. Both signals are numbered sample by sample, so
 * expectAligned() can find each prompt and compare it whole. Further tests cover chunks that are
 * held, aborted or returned late, failed allocations and real device wrappers, and the last ones
 * drive the aligner alone.
 */
#include "audio/processing/AudioRefChannelModuleImpl.h"
#include "audio/processing/ReferenceAligner.h"
#include "tests/audio/processing/prompt/PromptGraph.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/TestInput.h"
#include "tests/support/TestOutput.h"

#include <deque>
#include <thread>

namespace velora::audio {
namespace {

using namespace test;
using testing::Each;
using testing::IsEmpty;

constexpr int kRate = 22050;
// 2 ms, which is 44 samples.
constexpr int kTolerance = 2 * kRate / 1000;
constexpr std::int64_t kHour = 3'600'000;

// Returns the size if only silence follows. Prompts are numbered from 1, so their first sample
// already counts as sound.
std::size_t firstSound(Samples const& samples, std::size_t from = 0)
{
    return std::find_if(samples.begin() + from, samples.end(), [](short s) { return s != 0; }) - samples.begin();
}

/// Runs an action, once, when it is next asked how many chunks it has.
class Microphone final : public TestProducer
{
public:
    using TestProducer::TestProducer;
    // Called here and not left to the base class, whose destructor runs when onNextCount and the
    // override are already gone.
    ~Microphone() override { leaveScenarios(); }

    int requestChunksAvailable(int sourceIndex) override
    {
        // The hook is cleared before it runs, so a count that it causes itself does not run it
        // again. An empty hook afterwards proves that it ran.
        if (onNextCount)
            std::exchange(onNextCount, nullptr)();
        return TestProducer::requestChunksAvailable(sourceIndex);
    }

    std::function<void()> onNextCount;
};

/// A room in which the test's clock drives a microphone and a loudspeaker with three buffers. The microphone's samples
/// are numbered from 0 and each prompt's from 1.
class RefChannel : public ManagerTest
{
protected:
    struct sHeard
    {
        std::int64_t position;
        int length;
    };

    void build(int micLength = 512, int promptLength = 512, std::string const& keys = "")
    {
        micChunk = micLength;
        promptChunk = promptLength;
        mic.emplace("mic", pcm(kRate, micChunk));
        prompt.emplace("prompt", pcm(kRate, promptChunk));
        ASSERT_TRUE(run({talkThrough("ref")}, {twoPathModule("ref", "AudioRefChannelModule", keys)}));
    }

    // Also restarts a running microphone: the numbering and the time from which chunks are due
    // begin anew.
    void startMicrophone()
    {
        ASSERT_EQ(client.start(), RC_OK);
        micStart = clock.now();
        captured = 0;
    }

    void speak(int length)
    {
        // The position is the count of samples since the microphone began: a prompt 137 ms later
        // is expected at 137 * 22050 / 1000 = 3020.
        heard.push_back({micStart ? (clock.now() - *micStart) * kRate / 1000 : 0, length});
        promptStart = clock.now();
        played = 0;
        prompt->active = true;
        Samples const samples = numbered(length, 1);
        for (int first = 0; first < length; first += promptChunk) {
            prompt->queue(slice(samples, first, promptChunk));
            unplayed.push_back(std::min(promptChunk, length - first));
        }
        // One announcement for all chunks. The player then fetches only as many as it has buffers,
        // so the rest stays with the producer.
        prompt->source().announceChunksAvailable();
        prompt->close();
        fillPlayer();
    }

    void abortPrompt()
    {
        // Cleared first, or pass() would go on returning chunks of a prompt that is over.
        unplayed.clear();
        prompt->abort();
    }

    void pass(int milliseconds)
    {
        for (; milliseconds > 0; --milliseconds) {
            clock.advance(1);
            // Compares products and not rounded times, so nothing drifts: chunks of 512 samples
            // end at 23.2 and 46.4 ms and are returned at 24 and 47 ms. Playing comes before
            // capturing, so a report due in the same millisecond is in before the microphone
            // chunk.
            while (!unplayed.empty() && (played + unplayed.front()) * 1000LL <= (clock.now() - promptStart) * kRate) {
                played += unplayed.front();
                unplayed.pop_front();
                playChunk();
            }
            while (micStart && (captured + micChunk) * 1000LL <= (clock.now() - *micStart) * kRate)
                capture(micChunk);
        }
    }

    void capture(int length)
    {
        // The numbers go on from the last chunk, whatever its length.
        deliver(numbered(length, captured));
        captured += length;
    }

    virtual void deliver(Samples const& samples) { mic->push(samples); }
    virtual void fillPlayer()
    {
        // Three buffers: the module sees a chunk fetched well before it sees it played.
        while (player.held() < 3 && player.fetch()) {
        }
    }
    virtual void playChunk()
    {
        player.giveBack(clock.now());
        fillPlayer();
    }

    /// All of the microphone, and beside it each prompt whole where it was heard, and nothing else.
    void expectAligned(int shift = 0)
    {
        EXPECT_EQ(client.samples(0), numbered(captured));
        Samples const reference = client.samples(1);
        std::size_t end = 0;
        for (sHeard const& expected : heard) {
            std::size_t const start = firstSound(reference, end);
            // `end` moves past each prompt found, so the next search cannot meet the same one
            // again. A shift of 40 ms moves the expected place by 882 samples.
            ASSERT_NEAR(start, expected.position + shift * kRate / 1000, kTolerance);
            ASSERT_EQ(slice(reference, start, expected.length), numbered(expected.length, 1));
            end = start + expected.length;
        }
        // After the last prompt the reference must be silent to its end.
        EXPECT_EQ(firstSound(reference, end), reference.size());
        EXPECT_THAT(log.errors(), IsEmpty());
    }

    void holdSomeChunks()
    {
        build();
        startMicrophone();
        speak(20000);
        pass(100);
        // In 100 ms the microphone fills four chunks of 512 samples and the player returns four
        // packages. That is too few for a full estimate, so the module still holds all the
        // microphone has delivered.
        ASSERT_EQ(mic->outstanding(), 4);
        ASSERT_THAT(client.chunks(), IsEmpty());
    }

    ManualClock clock;
    std::optional<Microphone> mic;
    std::optional<TestProducer> prompt;
    TestConsumer client{"client"};
    TestConsumer player{"player", TestConsumer::Manual};

    int micChunk = 0;
    int promptChunk = 0;
    // Empty until the first start, and pass() captures nothing as long as it is.
    std::optional<std::int64_t> micStart;
    int captured = 0;
    std::int64_t promptStart = 0;
    int played = 0;
    std::deque<int> unplayed;
    std::vector<sHeard> heard;
};

struct sCase
{
    int micChunk;
    int promptChunk;
    std::int64_t age;
    int shift;
};

class RefChannelCases : public RefChannel, public testing::WithParamInterface<sCase>
{};

TEST_P(RefChannelCases, HoldsEachPromptWhereTheMicrophoneHeardIt)
{
    sCase const c = GetParam();
    build(c.micChunk, c.promptChunk, R"("reference_shift": )" + std::to_string(c.shift));
    clock.advance(c.age);
    startMicrophone();
    // At age 0 the prompt begins in the same millisecond as the microphone.
    pass(c.age == 0 ? 0 : 137);
    speak(20000);
    pass(1300);
    speak(2 * c.promptChunk + 7); // too short for a full estimate
    while (!unplayed.empty())
        pass(1);
    pass(3); // the next one begins before the microphone has delivered the end of this one
    speak(15001);
    pass(1000);
    // A last chunk far shorter than the announced length must come through as well.
    capture(17);

    expectAligned(c.shift);
    EXPECT_THAT(client.timeStamps(), Each(kNoTimeStamp));
    EXPECT_EQ(mic->outstanding() + prompt->outstanding(), 0);
}

// The ages take the clock, counted in units of 10 µs, through the ranges where 32 bits end: 6
// hours are 2,160,000,000 units, just above 2^31, and 42'949'500 ms are 17,296 units short of
// 2^32. The chunk lengths make either side the longer one.
INSTANTIATE_TEST_SUITE_P(, RefChannelCases,
                         testing::Values(sCase{512, 512, 0, 0}, sCase{220, 2048, 1000, 0}, sCase{2048, 100, 1000, 0},
                                         sCase{441, 512, 6 * kHour, 40}, sCase{512, 441, 42'949'500, -10},
                                         sCase{256, 256, 100 * kHour, 0}));

TEST_F(RefChannel, WaitsForSixPackagesAndServesAClientThatFetchesLate)
{
    build();
    client.pace = TestConsumer::Manual;
    startMicrophone();
    pass(50);
    speak(8000);
    // Six packages last 139.3 ms, so the sixth is not reported before 140 ms and nothing may be
    // offered yet.
    pass(139);
    EXPECT_EQ(client.sink().requestChunksAvailable(), 0);
    pass(25);
    // The 25 ms bring the sixth package and one more microphone chunk. All chunks held so far are
    // then offered together.
    EXPECT_EQ(client.sink().requestChunksAvailable(), captured / 512);
    pass(400);
    speak(3000);
    pass(300);
    mic->close();

    while (client.fetch()) {
    }
    expectAligned();
    auto const chunks = client.chunks();
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        EXPECT_EQ(static_cast<AudioChunkImpl const*>(chunks[index].identity)->getChunkId(), 500 + int(index));
        // A chunk is marked if a prompt begins in it: the first one at 50 ms, sample 1102, lies in
        // chunk 2, the second at 614 ms, sample 13538, in chunk 26.
        EXPECT_EQ(chunks[index].identity->isBeginOfStream(), index == 2 || index == 26) << index;
    }
}

TEST_F(RefChannel, APromptThatIsOverBeforeTheFirstMicrophoneChunkIsAligned)
{
    build(2048, 100);
    startMicrophone();
    pass(5);
    // The prompt is over 51 ms after the microphone began, and the first microphone chunk is
    // complete only at 93 ms.
    speak(1000);
    pass(300);
    expectAligned();
}

TEST_F(RefChannel, AnAbortedPromptRunsOnFadesAndLeavesTheNextAlone)
{
    build();
    startMicrophone();
    speak(20000);
    pass(50); // two packages
    abortPrompt();
    pass(300);
    EXPECT_EQ(client.samples(0), numbered(captured));
    // Two packages were played and the player had three more in its buffers. The reference
    // therefore runs on for five.
    EXPECT_EQ(slice(client.samples(1), firstSound(client.samples(1)), 5 * 512), numbered(5 * 512, 1));

    speak(20000);
    abortPrompt(); // nothing was played
    std::size_t const before = client.samples(1).size();
    pass(100);
    EXPECT_EQ(client.samples(0), numbered(captured));
    // No package was reported as played, so this prompt must leave no trace.
    EXPECT_THAT(slice(client.samples(1), before), Each(0));

    speak(20000);
    pass(300);
    abortPrompt();
    pass(10);
    speak(5000);
    pass(400);
    Samples const reference = client.samples(1);
    Samples const last = numbered(5000, 1);
    // The aborted prompt also begins with 1 to 5000, so the last match is the right one.
    auto const start = std::find_end(reference.begin(), reference.end(), last.begin(), last.end());
    EXPECT_NEAR(start - reference.begin(), heard.back().position, kTolerance);
    // The aborted prompt would have reached about 6800 here, so a value below 100 shows that it
    // has faded.
    EXPECT_LT(start[-1], 100);
}

TEST_F(RefChannel, HeldChunksComeOutBeforeTheClose)
{
    holdSomeChunks();
    mic->close();
    EXPECT_EQ(client.samples(0), numbered(captured));
    // The close forces a decision with four packages. The prompt began together with the
    // microphone, so its place is sample 0.
    EXPECT_LE(firstSound(client.samples(1)), std::size_t{kTolerance});
    EXPECT_EQ(client.announcements, 1);
    EXPECT_EQ(mic->outstanding(), 0);
}

TEST_F(RefChannel, HeldChunksGoBackAtARestart)
{
    holdSomeChunks();
    startMicrophone();
    EXPECT_EQ(mic->outstanding(), 0);
    // Held chunks belong to the old stream and go back as aborted. The client must see only the
    // new numbering from 0.
    EXPECT_THAT(mic->consumptions(), Each(sConsumption{kNoTimeStamp, IAudioSource::CT_ABORTED}));
    pass(400);
    EXPECT_EQ(client.samples(0), numbered(captured));
}

TEST_F(RefChannel, HeldChunksGoBackAtADisconnection)
{
    holdSomeChunks();
    EXPECT_EQ(manager().deActivateScenario("talk"), RC_OK);
    EXPECT_EQ(mic->outstanding() + prompt->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(RefChannel, AHoldThatADisconnectionCutsShortEndsQuietly)
{
    // A module of the test's own, whose input it can watch. The microphone has a scenario of its own: only an input
    // that leaves before the outputs, which is logged, meets a hold that runs on.
    ResultCode rc = RC_OK;
    auto const names = Array<String>::of({"mic", "spk"});
    AudioRefChannelModuleImpl ref("ref", names, names, 0, 0, 0, rc);
    ASSERT_EQ(rc, RC_OK);
    IAudioSink const* input = nullptr;
    ASSERT_EQ(ref.getAudioSink(0, input), RC_OK);
    micChunk = promptChunk = 512;
    mic.emplace("mic", pcm(kRate, micChunk));
    prompt.emplace("prompt", pcm(kRate, promptChunk));
    ASSERT_TRUE(run({scenario("feed", {{"mic", "ref:mic"}}),
                     scenario("talk", {{"prompt", "ref:spk"}, {"ref:mic", "client"}, {"ref:spk", "player"}})}));
    startMicrophone();
    speak(20000);
    pass(100);
    ASSERT_EQ(mic->outstanding(), 4);

    // The hold has counted the next chunk when the disconnection begins.
    std::thread leaving;
    mic->onNextCount = [&] {
        leaving = std::thread([this] { manager().deActivateScenario("feed"); });
        // The hook returns only when the input has stopped lending. The module has then been told
        // of a chunk that it can no longer fetch, which must not count as an error.
        EXPECT_TRUE(eventually([&] { return !static_cast<AudioSinkImpl const*>(input)->requestIsLending(); }));
    };
    capture(micChunk);
    // Joined here and not in the hook, which runs inside the hold that the disconnection may have
    // to wait for.
    leaving.join();

    EXPECT_FALSE(mic->onNextCount);
    EXPECT_EQ(mic->outstanding(), 0);
    EXPECT_FALSE(log.has("requestAudioChunk() failed"));
}

TEST_F(RefChannel, LateAndForeignReturnsGoNoFurther)
{
    build();
    client.pace = TestConsumer::Holding;
    client.clings = true;
    startMicrophone();
    pass(50);
    mic->abort();
    // The client still clings to its two chunks, but the producer's chunks must not depend on
    // them.
    EXPECT_EQ(mic->outstanding(), 0);

    capture(512);
    client.giveBack();
    client.giveBack();
    AudioChunkImpl const foreign;
    EXPECT_EQ(client.sink().announceReturnAudioChunk(&foreign), RC_ERROR);
    // Neither the two late returns nor the foreign chunk may release the new microphone chunk.
    EXPECT_EQ(mic->outstanding(), 1);
    EXPECT_EQ(manager().deActivateScenario("talk"), RC_OK);
    EXPECT_EQ(mic->outstanding(), 0);
}

TEST_F(RefChannel, PromptsWithoutTheMicrophoneLeaveNothingBehind)
{
    build();
    speak(5000);
    pass(300);
    {
        // The first prompt may still allocate. The five after it may not, so prompts that no
        // microphone hears cannot pile up.
        HeapProbe const heap;
        for (int round = 0; round < 5; ++round) {
            speak(5000);
            pass(300);
        }
        EXPECT_EQ(heap.allocations(), 0);
    }
    prompt->active = true;
    prompt->push(numbered(512, 1));
    // In mid-prompt the start is refused before it reaches the microphone.
    EXPECT_EQ(client.start(), RC_ERROR);
    EXPECT_EQ(mic->starts, 0);
    abortPrompt();

    // Prompts played without the microphone have no place in the reference.
    heard.clear();
    startMicrophone();
    speak(5000);
    pass(400);
    expectAligned();
}

TEST_F(RefChannel, AllocatesNothingInMidPrompt)
{
    build();
    startMicrophone();
    speak(100000);
    pass(1000);
    HeapProbe const heap;
    // The prompt lasts 4535 ms, so the 4000 ms of this test stay inside it.
    pass(3000);
    EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(RefChannel, TakesOnlyMonoAt22050AndAlwaysGivesTwoChannels)
{
    TestProducer const slow("slow", pcm(16000, 160));
    TestProducer const stereo("stereo", pcm(kRate, 160, 2));
    mic.emplace("mic", pcm(kRate, 160));
    ASSERT_EQ(configure({chain("slow", {"slow", "ref:mic"}), chain("stereo", {"stereo", "ref:spk"}),
                         chain("alone", {"mic", "ref:mic", "client"})},
                        {twoPathModule("ref", "AudioRefChannelModule")}),
              RC_OK);
    EXPECT_NE(manager().activateScenario("slow"), RC_OK);
    EXPECT_TRUE(log.has("initOnConnect(0): connected sink has wrong format: unsupported frequency \"16000\"."));
    EXPECT_NE(manager().activateScenario("stereo"), RC_OK);
    EXPECT_TRUE(log.has("initOnConnect(1): connected sink has wrong format: unsupported channel count \"2\"."));

    // Only the microphone path is connected, and the format still has the second channel.
    ASSERT_EQ(manager().activateScenario("alone"), RC_OK);
    AudioFormat format;
    client.sink().requestGeneratedAudioFormat(format);
    EXPECT_EQ(format, pcm(kRate, 160, 2));
}

TEST_F(RefChannel, NoFailedAllocationLosesAMicrophoneSample)
{
    build();
    // Each run below activates the scenario itself, so that the activation also meets failing
    // allocations.
    ASSERT_EQ(manager().deActivateScenario("talk"), RC_OK);
    log.setLevel(common::logging::LL_NONE);
    auto const talk = [this] {
        client.forget();
        ASSERT_TRUE(manager().activateScenario("talk") == RC_OK || manager().activateScenario("talk") == RC_OK);
        startMicrophone();
        speak(4000);
        pass(300);
        client.drain();
        EXPECT_EQ(client.samples(0), numbered(captured));
        EXPECT_EQ(manager().deActivateScenario("talk"), RC_OK);
        EXPECT_EQ(mic->outstanding() + prompt->outstanding(), 0);
    };
    talk(); // the test's own modules grow to their full size
    failEachAllocation([&](HeapProbe&) { talk(); });
}

/// The same room with the host's input and output, and so with the wrappers and their threads.
class RefChannelOnDevices : public RefChannel
{
protected:
    // The device delivers on another thread. The clock may move on only when the module has been
    // told of the chunk, or its sighting would get a later time. The count is read before feeding,
    // since the announcement may be quick.
    void deliver(Samples const& samples) override
    {
        int const before = tap.announcements;
        input.feed(samples, clock.now());
        ASSERT_TRUE(eventually([&] { return tap.announcements > before; }));
    }
    // The output wrapper fetches its chunks itself.
    void fillPlayer() override {}
    void playChunk() override { speaker.play(clock.now()); }

    TestInput input{"input", kRate, 441};
    Tap tap{"tap", pcm(kRate, 441)};
    TestOutput speaker{"speaker", kRate, 512, 1, 4};
};

TEST_F(RefChannelOnDevices, AlignsOnePromptAfterAnother)
{
    micChunk = 441;
    promptChunk = 512;
    prompt.emplace("prompt", pcm(kRate, promptChunk));
    speaker.holdChunks();
    ASSERT_TRUE(run({chain("capture", {"input", "tap"}), talkThrough("ref", "tap", "speaker")},
                    {twoPathModule("ref", "AudioRefChannelModule")}));
    log.clear(); // the endpoints came before the configuration
    startMicrophone();
    // Each prompt ends within the 600 ms. The last one is shorter than a single package.
    for (int const length : {12000, 9000, 300}) {
        pass(113);
        speak(length);
        pass(600);
    }
    expectAligned();
    EXPECT_EQ(manager().deActivateScenario("talk"), RC_OK);
}

// The aligner alone, in units of 10 µs. Packages and microphone chunks last 20 ms.

struct sSightings
{
    std::vector<ReferenceAligner::Time> played;
    std::vector<ReferenceAligner::Time> captured;
    int shift;
    // Each sighting dates the start of its stream, and delays only make it later, so the earliest
    // counts. In the second case the packages give 11900, 11000 and 12500, the microphone chunks
    // 12000, 10000 and 9000. 11000 - 9000 is 20 ms or 441 samples.
    std::size_t start;
};

TEST(ReferenceAligner, TrustsTheEarliestSightingOfEachStream)
{
    LogCapture const log;
    common::logging::LogModule const module("test");
    for (sSightings const& c : std::vector<sSightings>{
             {{13000, 15000, 17000}, {11000, 13000, 15000}, 0, 441},
             {{13900, 15000, 18500}, {14000, 14000, 15000}, 0, 441}, // late and bunched
             {{13000, 15000, 17000}, {11000, 13000, 15000}, 20, 882},
             {{13000, 15000, 17000}, {11000, 13000, 15000}, -50, 1}, // overdue
             {{13000, 15000, 17000}, {11000, 13000, 15000}, INT_MIN, 1},
             {{3000, 5000, 7000}, {1000, 3000, 5000}, 0, 441}, // the microphone began before time 0
         }) {
        ReferenceAligner aligner(module);
        aligner.configure({c.shift, 3, 4});
        for (int package = 0; package < 3; ++package)
            aligner.packageFetched(0, toArray(numbered(441, 1 + 441 * package)), package);
        for (int index = 0; index < 3; ++index) {
            // The aligner must still hold before the third package has been seen.
            EXPECT_TRUE(aligner.isHolding());
            aligner.packagePlayed(c.played[index]);
            aligner.microphoneHeld(c.captured[index], 441 * (index + 1));
            aligner.alignIfDue();
        }
        Samples reference(3000);
        EXPECT_TRUE(aligner.render(reference.data(), 3000));
        EXPECT_EQ(firstSound(reference), c.start);
        // A prompt that is overdue is moved and not cut: all 1323 samples follow from its start.
        EXPECT_EQ(slice(reference, c.start, 1323), numbered(1323, 1));
    }
    EXPECT_EQ(log.count("referenceShift misconfiguration"), 1);
}

TEST(ReferenceAligner, FadesAnAbortedPromptAfterItsRunOn)
{
    common::logging::LogModule const module("test");
    ReferenceAligner aligner(module);
    aligner.configure({0, 1, 2});
    aligner.setMicrophoneChunkLength(441);
    aligner.packageFetched(0, toArray(Samples(441, 1000)), 0);
    // Far more samples than the five chunks below can use, so only the fade can bring the silence.
    aligner.packageFetched(0, toArray(Samples(9000, 1000)), 1);
    aligner.packagePlayed(2000);
    aligner.microphoneHeld(2000, 441);
    aligner.promptAborted(2500);
    aligner.alignIfDue();

    Samples chunk(441);
    // The abort comes at 25 ms. The middles of the chunks lie at 10, 30, 50, 70 and 90 ms: full
    // volume up to 50 ms, half at 70 ms and silence at 90 ms.
    for (int const middle : {1000, 1000, 1000, 500, 0}) {
        aligner.render(chunk.data(), 441);
        EXPECT_NEAR(chunk[220], middle, 5);
    }
}

} // namespace
} // namespace velora::audio
