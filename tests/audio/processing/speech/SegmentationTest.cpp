/*
 * Tests the segmentation module between a scripted producer and consumer, then its detector alone.
 * The fixture splits the route into two scenarios that share the module, so that either neighbour
 * can leave first. push() stamps chunks with their running number, so the stamps that reach the
 * consumer tell which chunks came through. A test calls listen(), pushes quiet and loud chunks,
 * and compares stamps, stops and closes; expectEveryChunkBackAndReported() can hold only once
 * nothing is held back or queued. The detector tests pass levels and durations straight in and
 * need no manager.
 */
#include "audio/processing/AudioSegmentationModuleImpl.h"
#include "tests/audio/processing/speech/Neighbours.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/Wait.h"

#include <climits>
#include <numeric>

namespace velora::audio {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kRate = 16000;
constexpr int kFrames = 512; // 32 ms
constexpr short kQuiet = 100;
constexpr short kLoud = 8000;

// The default times, in chunks.
constexpr int kLeadIn = 9;
// Four chunks are 128 ms, the first multiple of 32 ms to reach 120 ms; three, at 96 ms, must not
// confirm anything.
constexpr int kToConfirm = 4;
// Counts the quiet chunks after the last loud one, including the one that ends the segment and is
// not delivered itself.
constexpr int kTrailing = 67;
// 313 chunks are 10016 ms, the first multiple of 32 ms to reach 10000; 312 chunks stop at 9984.
constexpr int kTimeOut = 313;

std::string segmentation(std::string members = "")
{
    // Settings are written with single quotes to spare the escapes, so a value must not contain an
    // apostrophe.
    std::replace(members.begin(), members.end(), '\'', '"');
    return R"({"name": "cut", "type": "AudioSegmentationModule")" + (members.empty() ? "" : ", " + members) + '}';
}

/// At half the sample rate, where the module's high-pass leaves the level as it is.
Samples tone(short level, int frames = kFrames)
{
    // Samples alternate between +level and -level, two per period, which makes 8000 Hz at this
    // rate. Negating is safe up to SHRT_MAX, but SHRT_MIN would not survive it.
    Samples samples(frames, level);
    for (int index = 1; index < frames; index += 2)
        samples[index] = static_cast<short>(-level);
    return samples;
}

std::vector<long long> series(int first, int count)
{
    std::vector<long long> numbers(count);
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

class Segmentation : public ManagerTest
{
protected:
    // Several tests look for messages of info level, so they have to be let through from the
    // start.
    Segmentation() { log.setLevel(common::logging::LL_INFO); }

    void listen(std::string const& settings = "")
    {
        // The module is the end of one scenario and the beginning of the other, which lets a test
        // take down one side while the other stays connected.
        ASSERT_TRUE(run({chain("feed", {"in", "cut"}), chain("listen", {"cut", "out"})}, {segmentation(settings)}));
        ASSERT_EQ(out.start(), RC_OK);
    }

    /// Each chunk is stamped with its number.
    void push(int chunks, short level)
    {
        for (; chunks > 0; --chunks)
            in.push(tone(level), sent++);
    }

    /// The number of quiet chunks that it takes until the module stops the producer.
    int quietUntilStopped()
    {
        int const before = sent;
        // The bound ends the loop when the producer never stops: the result is then kTimeOut + 1,
        // or 314, which no test expects.
        while (in.active && sent - before <= kTimeOut)
            push(1, kQuiet);
        return sent - before;
    }

    void expectEveryChunkBackAndReported()
    {
        // Both checks are needed: a chunk may be back without a report, and a second report for
        // one chunk would make the count exceed the number sent.
        EXPECT_EQ(in.outstanding(), 0);
        EXPECT_EQ(static_cast<int>(in.consumptions().size()), sent);
    }

    // Serves as the count of chunks pushed and as the next stamp, so the latest chunk has the
    // stamp sent - 1. Tests that push directly must advance it too.
    int sent = 0;
    HookedProducer in{"in", pcm(kRate, kFrames)};
    HookedConsumer out{"out"};
};

TEST_F(Segmentation, ASentenceInNoiseComesOutWholeWithItsLeadIn)
{
    constexpr int kAudible = 300;
    constexpr int kPerMs = kRate / 1000;
    Samples const spoken = speech("Please take me to the nearest railway station, and avoid the motorway.", kRate);
    Samples scene = concat(concat(Samples(2 * kRate), spoken), Samples(4 * kRate));
    auto const isAudible = [](short sample) { return std::abs(sample) > kAudible; };
    // The bounds are taken before the hiss is mixed in. speechEnd is one past the last audible
    // sample, because the distance from the reverse iterator to rend() includes that sample.
    long long const speechStart = std::find_if(scene.begin(), scene.end(), isAudible) - scene.begin();
    long long const speechEnd = scene.rend() - std::find_if(scene.rbegin(), scene.rend(), isAudible);
    Samples const hiss = noise(scene.size(), 100);
    for (std::size_t index = 0; index < scene.size(); ++index)
        scene[index] = static_cast<short>(std::clamp(scene[index] + hiss[index], SHRT_MIN, SHRT_MAX));

    listen();
    in.pushAll(scene);

    ASSERT_THAT(out.timeStamps(), testing::Not(IsEmpty()));
    Samples const heard = out.samples();
    long long const first = out.timeStamps().front() * kPerMs;
    long long const end = first + static_cast<long long>(heard.size());
    // One comparison covers content and order: what was heard must be an unbroken, unaltered piece
    // of the scene. Stamps are in milliseconds here, 16 samples each.
    EXPECT_EQ(heard, slice(scene, first, heard.size()));
    EXPECT_NEAR((speechStart - first) / kPerMs, 200, 100);
    EXPECT_NEAR((end - speechEnd) / kPerMs, 2120, 200);
    EXPECT_EQ(in.stops, 1);
    EXPECT_GT(out.closes, 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, HoldsTheLeadInUntilAnUnbrokenRunConfirmsSpeech)
{
    listen();
    EXPECT_TRUE(log.has("this module gathers 320ms of audio data (11 chunks)"));
    // Two runs of three loud chunks with a gap between them must not add up to a confirmation,
    // although six in total would be enough.
    push(20, kQuiet);
    push(kToConfirm - 1, kLoud);
    push(7, kQuiet);
    push(kToConfirm - 1, kLoud);
    EXPECT_EQ(out.announcements, 0);
    EXPECT_EQ(in.outstanding(), kLeadIn);
    // 33 chunks are sent and 9 held back, so 24 have been dropped as noise. Their reports carry no
    // time stamp, as they never reached the consumer.
    EXPECT_EQ(in.consumptions(), std::vector<sConsumption>(sent - kLeadIn, {kNoTimeStamp}));

    push(1, kLoud);
    // The 34th chunk, number 33, confirms. It comes out with the nine before it, numbers 24 to 33,
    // of which the last four are the loud run.
    EXPECT_EQ(out.timeStamps(), series(sent - kLeadIn - 1, kLeadIn + 1));
    EXPECT_EQ(out.announcements, kLeadIn + 1);
    EXPECT_TRUE(log.has("speech found after 960ms. (total audio time: 1088ms, length of speech signal: 128ms)"));
    expectEveryChunkBackAndReported();
}

TEST_F(Segmentation, EndsAfterTheTrailingSilenceAndListensAgainWhenRestarted)
{
    listen();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        int const begin = sent;
        push(20, kQuiet);
        push(10, kLoud);
        // One quiet chunk fewer than needed, then a confirmed run of speech: the trailing silence
        // has to be counted from zero again, which the full kTrailing below proves.
        push(kTrailing - 1, kQuiet);
        push(kToConfirm + 1, kLoud);

        EXPECT_EQ(quietUntilStopped(), kTrailing);
        // The confirming chunk is number begin + 23 and the lead-in reaches nine back, to begin +
        // 14. The last chunk pushed ends the segment and stays out, hence sent - 1 as the end.
        int const first = begin + 20 + kToConfirm - 1 - kLeadIn;
        EXPECT_EQ(out.timeStamps(), series(first, sent - 1 - first));
        // 20 + 10 + 66 + 5 + 67 chunks make 168, and 168 * 32 ms is 5376 ms. The second round
        // gives the same figure because a restart resets the time.
        EXPECT_EQ(log.count("speech reverted after 5376ms of audio data."), round);
        // Each round closes twice: once for the end of the segment, once for the end of the
        // producer, which stops as soon as it is asked to.
        EXPECT_EQ(out.closes, 2 * round);

        out.forget();
        push(7, kLoud);
        EXPECT_THAT(out.timeStamps(), IsEmpty());
        EXPECT_EQ(log.count("returning new chunk silently"), 2 * round);
        EXPECT_EQ(log.count("(log 6 times triggered)"), round);

        EXPECT_EQ(out.stop(), RC_OK);
        // The module has already stopped the producer, so the consumer's own stop must not reach
        // it a second time.
        EXPECT_EQ(in.stops, round);
        EXPECT_EQ(out.start(), RC_OK);
    }
    manager().deActivateScenario("listen");
    manager().deActivateScenario("feed");
    expectEveryChunkBackAndReported();
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, TimesOutWithoutSpeechAndClosesAgainWhenTheProducerHasEnded)
{
    listen();
    in.onStop = [&] { in.active = true; }; // like a device, which takes a while
    push(kTimeOut - 1, kQuiet);
    EXPECT_EQ(in.stops + out.closes, 0);
    push(1, kQuiet);
    EXPECT_TRUE(log.has("speech timeout occurred after 10016ms of audio data."));
    // Chunks that still arrive after the time-out must cause neither another stop nor another
    // close. The stream counts as active until the producer has really ended.
    push(3, kQuiet);
    EXPECT_EQ(in.stops, 1);
    EXPECT_EQ(out.closes, 1);
    EXPECT_TRUE(out.sink().requestIsActive());

    in.close();
    EXPECT_EQ(out.closes, 2);
    EXPECT_FALSE(out.sink().requestIsActive());
    EXPECT_EQ(out.announcements, 0);
}

TEST_F(Segmentation, ANewUtteranceBeginsWithWhatFollowsItsStart)
{
    struct sCase
    {
        char const* lastEnd;
        bool spoken;  ///< or timed out without speech
        int trailing; ///< chunks that a slow producer still delivers between the stop and the start
    };
    listen();
    for (auto const& [lastEnd, spoken, trailing] :
         {sCase{"reverted", true, 0}, sCase{"timed out", false, 0}, sCase{"trailed", true, 3}}) {
        SCOPED_TRACE(lastEnd);
        // The flag is copied into the hook under a name of its own, since C++17 does not let a
        // lambda capture a structured binding directly.
        in.onStop = [&, slow = trailing > 0] { in.active = slow; };
        push(20, kQuiet);
        if (spoken)
            push(10, kLoud);
        // In the slow case the producer stays active, so this runs to its bound and the module has
        // to cope with chunks long after its stop.
        quietUntilStopped();
        out.stop();
        push(trailing, kQuiet);
        out.start();
        out.forget();

        // Speech is confirmed before its lead-in could reach back past the start.
        int const started = sent;
        // Four quiet and four loud chunks make eight, fewer than the ten that a full lead-in and
        // the confirming chunk would take, so a leftover from before the start would show up as a
        // lower stamp.
        push(4, kQuiet);
        push(kToConfirm, kLoud);
        EXPECT_EQ(out.timeStamps(), series(started, 4 + kToConfirm));

        // Each case begins with a module that has heard nothing yet.
        manager().deActivateScenario("listen");
        manager().deActivateScenario("feed");
        expectEveryChunkBackAndReported();
        ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
        ASSERT_EQ(manager().activateScenario("listen"), RC_OK);
        ASSERT_EQ(out.start(), RC_OK);
        out.forget();
    }
}

TEST_F(Segmentation, SpeechSurvivesATimeOutIntoTheNextStart)
{
    listen("'max_silence': 1000");
    push(10, kQuiet);
    push(10, kLoud);
    quietUntilStopped();
    EXPECT_TRUE(log.has("speech timeout occurred"));

    out.stop();
    out.start();
    out.forget();
    // With 1000 ms allowed, 32 chunks (1024 ms) time out. They are quiet, yet all come out,
    // because the speech found before the restart still counts as running.
    EXPECT_EQ(quietUntilStopped(), 32);
    EXPECT_EQ(out.timeStamps(), series(sent - 32, 32));
    expectEveryChunkBackAndReported();
}

TEST_F(Segmentation, AConsumerMayStopAndRestartInsideTheClose)
{
    listen("'max_silence': 1000");
    // The hook runs inside the module's own announcement, so the restart arrives before the pass
    // that closed has finished. It must not be undone afterwards: a whole new time-out of 32
    // chunks follows.
    out.onClose = [&] {
        out.stop();
        out.start();
    };
    push(32, kQuiet);
    EXPECT_EQ(in.stops, 1);
    EXPECT_EQ(in.starts, 2);
    EXPECT_EQ(quietUntilStopped(), 32);
}

TEST_F(Segmentation, ChunksThatTrailTheConsumersStopDoNotEndTheNextSegment)
{
    listen("'max_silence': 1000");
    in.onStop = [&] { in.active = true; };
    push(32, kQuiet);
    out.stop();
    // These arrive between the stop and the start and belong to neither segment. Had they led to
    // an end of their own, the new segment would show a second close.
    push(5, kQuiet);
    out.start();
    push(10, kLoud);
    EXPECT_EQ(out.closes, 1);
    EXPECT_GT(out.announcements, 0);
}

TEST_F(Segmentation, TheConsumersStopReachesAProducerThatStillRuns)
{
    listen();
    push(10, kQuiet);
    push(10, kLoud);
    out.stop();
    EXPECT_EQ(in.stops, 1);
    in.close();
    EXPECT_EQ(out.closes, 1);
}

TEST_F(Segmentation, AStopAfterAnAbortClosesTheStream)
{
    listen();
    push(5, kQuiet);
    in.abort();
    out.stop();
    EXPECT_EQ(out.closes, 1);
    EXPECT_FALSE(out.sink().requestIsActive());
}

TEST_F(Segmentation, AnAbortReturnsWhatIsHeldAndWhatWaits)
{
    listen();
    out.pace = TestConsumer::Manual;
    push(5, kQuiet);
    EXPECT_EQ(in.abort(), RC_OK);
    expectEveryChunkBackAndReported();

    // An abort does not end the stream: these are confirmed and offered without another start().
    push(10, kLoud);
    ASSERT_TRUE(out.fetch());
    // An abort from within an abort must return at once. The consumer sees two aborts in total,
    // one for each outer call, and not a third.
    out.onAbort = [&] { EXPECT_EQ(in.abort(), RC_OK); };
    EXPECT_EQ(in.abort(), RC_OK);
    EXPECT_EQ(out.aborts, 2);
    EXPECT_TRUE(log.has("already aborting..."));
    EXPECT_FALSE(out.fetch());
    expectEveryChunkBackAndReported();
    EXPECT_THAT(in.consumptions(), Each(sConsumption{kNoTimeStamp, IAudioSource::CT_ABORTED}));
}

TEST_F(Segmentation, EveryChunkGoesBackOnceWhicheverSideLeavesFirst)
{
    listen();
    out.pace = TestConsumer::Manual;
    out.clings = true;
    for (auto const& [first, second] : {std::pair{"feed", "listen"}, std::pair{"listen", "feed"}}) {
        SCOPED_TRACE(first);
        push(10, kQuiet);
        push(10, kLoud);
        quietUntilStopped();
        ASSERT_TRUE(out.fetch() && out.fetch());
        manager().deActivateScenario(first);
        // The consumer clings to two chunks while the first side leaves, so they come back at a
        // time when the module has lost one of its neighbours.
        out.giveBack();
        manager().deActivateScenario(second);
        EXPECT_EQ(in.outstanding(), 0);

        out.giveBack();
        ASSERT_EQ(manager().activateScenario("feed"), RC_OK);
        ASSERT_EQ(manager().activateScenario("listen"), RC_OK);
        out.start();
        EXPECT_FALSE(out.fetch());
    }
}

TEST_F(Segmentation, OddChunksGoBackAndTheStreamGoesOn)
{
    listen();
    push(10, kQuiet);
    push(10, kLoud);
    EXPECT_EQ(in.push({}, sent++), RC_ERROR);
    out.forget();
    // During speech the length does not matter: 1 and 15 frames are less than a millisecond, 1536
    // are three normal chunks, and each passes through whole.
    for (int const frames : {1, 15, 3 * kFrames})
        EXPECT_EQ(in.push(tone(kLoud, frames), sent++), RC_OK);
    EXPECT_EQ(out.timeStamps(), series(sent - 3, 3));
    EXPECT_THAT(log.errors(), testing::Contains("process(): empty chunk."));
    expectEveryChunkBackAndReported();
}

TEST_F(Segmentation, LosesNoTriggerThatOvertakesAnAnswerOfTheProducer)
{
    listen();
    push(10, kQuiet);
    push(10, kLoud);
    int answer = 1;
    // Each turn overtakes a later question of the module, until it asks fewer than `answer` of
    // them in a pass.
    for (;; ++answer) {
        SCOPED_TRACE(answer);
        out.start();
        // The outer push has taken its number already, so the chunk pushed here is the last one,
        // sent - 1. It must still come out and the close must follow, although the module acts on
        // an answer from before both.
        in.overtakeAnswer(answer, [&] {
            push(1, kLoud);
            in.close();
        });
        push(1, kLoud);
        if (!in.wasOvertaken())
            break;
        EXPECT_EQ(out.timeStamps().back(), sent - 1);
        EXPECT_EQ(out.closes, answer);
    }
    EXPECT_GT(answer, 3);
}

TEST_F(Segmentation, ServesAConsumerOnAThreadOfItsOwn)
{
    listen();
    out.pace = TestConsumer::Manual;
    std::thread consumer([&] {
        EXPECT_TRUE(eventually([&] {
            // Read before draining: a close seen first guarantees that the drain after it finds
            // all that was queued before the close. The other way round, chunks could slip in
            // between.
            bool const closed = out.closes > 0;
            out.drain();
            return closed;
        }));
    });
    // Six quiet chunks and four loud ones put the confirmation at number 9, whose lead-in reaches
    // back exactly to number 0. The pauses of 20 chunks stay below kTrailing, so nothing is cut.
    push(kLeadIn - kToConfirm + 1, kQuiet);
    for (int word = 0; word < 20; ++word) {
        push(10, kLoud);
        push(20, kQuiet);
    }
    in.close();
    consumer.join();

    EXPECT_EQ(out.timeStamps(), series(0, sent));
    expectEveryChunkBackAndReported();
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, AllocatesNothingOnceWarm)
{
    listen();
    log.setLevel(common::logging::LL_WARNING);
    // Forty chunks go well beyond the nine held back, so holding, dropping and returning have all
    // happened before the probe starts.
    push(40, kQuiet);

    HeapProbe const heap;
    push(200, kQuiet);
    push(10, kLoud);
    quietUntilStopped();
    EXPECT_GT(out.announcements, kTrailing);
    EXPECT_EQ(heap.allocations(), 0);
}

TEST_F(Segmentation, TheLargestSettingsMeanNever)
{
    std::string settings = "'fast_adaption_length': 0";
    for (char const* key : {"min_trailing_silence", "max_silence", "min_speech_length", "jump_back_time",
                            "noise_est_rise_factor", "noise_est_decay_factor", "min_snr"})
        settings += std::string(", '") + key + "': 2147483647";
    listen(settings);
    // Twice INT_MAX milliseconds no longer fit an int. Divided by 32 and rounded down, plus one,
    // they give 134217728 chunks, just as 320 ms give 11.
    EXPECT_TRUE(log.has("gathers 4294967294ms of audio data (134217728 chunks)"));
    for (int round = 0; round < 50; ++round) {
        push(2, SHRT_MAX);
        push(2, 0);
    }
    EXPECT_EQ(in.outstanding(), sent);
    EXPECT_EQ(in.stops + out.announcements, 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Segmentation, RefusesAStereoProducer)
{
    TestProducer const stereo("stereo", pcm(kRate, kFrames, 2));
    EXPECT_FALSE(run({chain("listen", {"stereo", "cut", "out"})}, {segmentation()}));
    EXPECT_TRUE(log.has("only 1 channel signals supported - use a distributor"));
}

TEST_F(Segmentation, RefusesChunksShorterThanAMillisecond)
{
    // Without time in them, nothing would ever end the segment or trim the lead-in.
    TestProducer const tooShort("short", pcm(48000, 47));
    // At 48 frames per millisecond, 47 frames fall just short and 48 are the smallest chunk
    // accepted.
    TestProducer const shortest("shortest", pcm(48000, 48));
    ASSERT_EQ(configure({chain("refused", {"short", "cut", "out"}), chain("accepted", {"shortest", "cut", "out"})},
                        {segmentation()}),
              RC_OK);
    EXPECT_NE(manager().activateScenario("refused"), RC_OK);
    EXPECT_TRUE(log.has("announceSourceConnected(): chunks must be at least 1 ms long."));
    EXPECT_EQ(manager().activateScenario("accepted"), RC_OK);
}

TEST_F(Segmentation, NeedsAConfigurationOfItsOwnType)
{
    ASSERT_EQ(configure({chain("listen", {"in", "out"})}, {R"({"name": "meter", "type": "AudioSignalAnalysis"})"}),
              RC_OK);
    // In turn: a name without configuration, one configured for another type, an empty name and a
    // null pointer. The cast is needed because a bare nullptr would keep the list from having one
    // element type.
    for (char const* name : {"cut", "meter", "", static_cast<char const*>(nullptr)}) {
        ResultCode rc = RC_OK;
        AudioSegmentationModuleImpl const module(name, rc);
        EXPECT_EQ(rc, RC_ERROR);
    }
}

constexpr SpeechDetector::sParameters kDefaults{2000, 10000, 120, 200, 100, -60, 990, 900, 6};

TEST(SpeechDetection, TheNoiseEstimateAdaptsFastThenRisesSlowlyAndDecays)
{
    SpeechDetector detector(kDefaults);
    std::vector<int> estimates;
    // The loud 1000 lifts the estimate merely from 90 to 99, so a burst is not taken for noise,
    // while the silence at the end pulls it from 95 down to 84.
    for (int const level : {100, 200, 50, 1000, 95, 0}) {
        detector.analyse(level, 32);
        estimates.push_back(detector.noiseEstimate());
    }
    EXPECT_THAT(estimates, ElementsAre(100, 150, 90, 99, 95, 84));

    detector.restart();
    detector.analyse(0, 32);
    // The estimate does not fall to zero in silence: -60 dB of full scale is 32767 / 1000, cut to
    // 32.
    EXPECT_EQ(detector.noiseEstimate(), 32);
}

TEST(SpeechDetection, SpeechBeginsAtTheConfiguredRatioToTheNoise)
{
    for (auto const& [snr, weakest] : {std::pair{3, 48}, std::pair{6, 64}, std::pair{10, 103}}) {
        for (int const level : {weakest - 1, weakest}) {
            SpeechDetector::sParameters parameters = kDefaults;
            parameters.minSnr = snr;
            SpeechDetector detector(parameters);
            detector.analyse(0, 200);
            // A single analysis of 200 ms is longer than the 120 ms that speech has to last, so
            // the level alone decides.
            detector.analyse(level, 200);
            EXPECT_EQ(detector.speechDetected(), level == weakest) << snr << " dB, level " << level;
        }
    }
}

TEST(SpeechDetection, TheLongestTimesAreReachedWithoutOverflow)
{
    SpeechDetector detector({INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, -80, 999, 1, 3});
    EXPECT_EQ(detector.analyse(0, INT_MAX - 1), SpeechDetector::eEvent::None);
    // Both calls stay one millisecond short of a limit, yet together they last 4294967292 ms,
    // about twice what an int holds.
    EXPECT_EQ(detector.analyse(SHRT_MAX, INT_MAX - 1), SpeechDetector::eEvent::None);
    EXPECT_EQ(detector.analyse(SHRT_MAX, INT_MAX), SpeechDetector::eEvent::SpeechFound);
    EXPECT_EQ(detector.analyse(0, INT_MAX), SpeechDetector::eEvent::TimedOut);
    EXPECT_EQ(detector.analyse(0, INT_MAX), SpeechDetector::eEvent::SpeechEnded);
}

} // namespace
} // namespace velora::audio
