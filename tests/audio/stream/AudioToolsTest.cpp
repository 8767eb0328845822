/*
 * Tests the audio routines of AudioTools and its timer against numbers worked out beforehand. One
 * table of layout and fade routines serves three tests, which run each entry into longer, shared
 * and identical arrays, with bad arguments, and under a heap probe. Levels are compared with a
 * plain reference computation. For the timer, a replaced platform function sets the tick
 * resolution and a manual clock sets the time.
 */
#include "audio/stream/AudioTools.h"

#include "platform/core/Clock.h"
#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/Original.h"
#include "tests/support/Signals.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

/// 0 leaves the platform's own.
std::atomic<std::int64_t> gTickResolution{0};

} // namespace

std::int64_t Vantrel_PAL_TimerGetTickResolution()
{
    std::int64_t const resolution = gTickResolution.load(std::memory_order_relaxed);
    return resolution != 0 ? resolution : ORIGINAL(Vantrel_PAL_TimerGetTickResolution)();
}

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;

AudioTools::LogModule const kLog("test");

struct sRoutine
{
    char const* name;
    ResultCode (*run)(Array<short> const& in, int channels, Array<short>& out);
    Samples stereoIn;
    Samples stereoOut;
};

// The last sample of each input belongs to no frame.
sRoutine const kRoutines[] = {
    {"mux", AudioTools::mux, {1, 2, 3, 10, 20, 30, 7}, {1, 10, 2, 20, 3, 30}},
    {"deMux", AudioTools::deMux, {1, 10, 2, 20, 3, 30, 7}, {1, 2, 3, 10, 20, 30}},
    {"fade in",
     [](Array<short> const& in, int channels, Array<short>& out) {
         // Each channel fades on its own over its four frames, with gains of about 0, 1/4, 1/2 and
         // 3/4. Results are rounded down, so 10000 gives 2499 where -10000 gives -2500.
         return AudioTools::fade(in, channels, FADE_IN, out);
     },
     {10000, 10000, 10000, 10000, -10000, -10000, -10000, -32768, 7},
     {0, 2499, 4999, 7499, 0, -2500, -5000, -24575}},
    {"fade out",
     [](Array<short> const& in, int channels, Array<short>& out) {
         // The gains run from 3/4 down to 0, so the last frame is silent.
         return AudioTools::fade(in, channels, FADE_OUT, out);
     },
     {10000, 10000, 10000, 10000, -32768, -10000, -10000, -10000, 7},
     {7500, 5000, 2500, 0, -24576, -5000, -2500, 0}},
};

TEST(AudioTools, NamesMustNotContainTheDelimiter)
{
    EXPECT_TRUE(AudioTools::isValidName("mic"));
    EXPECT_TRUE(AudioTools::isValidName(""));
    EXPECT_FALSE(AudioTools::isValidName(":0"));
    EXPECT_FALSE(AudioTools::isValidName(String::sharedInvalid()));
    EXPECT_TRUE(AudioTools::isValidName(Array<String>()));
    EXPECT_TRUE(AudioTools::isValidName(Array<String>::of({"a", "b"})));
    EXPECT_FALSE(AudioTools::isValidName(Array<String>::of({"a", "mic:0"})));
}

TEST(AudioTools, LayoutsAndFadesAreRightWhereverTheyWrite)
{
    for (sRoutine const& routine : kRoutines) {
        SCOPED_TRACE(routine.name);
        Array<short> const in = toArray(routine.stereoIn);
        Array<short> longer(100);
        Array<short> sharing = in;
        // The output must shrink from 100 samples to the length of the result. Writing to an array
        // that was assigned from in must not change in, which is checked further down.
        for (Array<short>* out : {&longer, &sharing}) {
            EXPECT_EQ(routine.run(in, 2, *out), RC_OK);
            EXPECT_EQ(toVector(*out), routine.stereoOut);
        }
        Array<short> alone = toArray(routine.stereoIn);
        sharing = in;
        // Here input and output are the same array, once with samples of its own and once assigned
        // from in.
        for (Array<short>* both : {&alone, &sharing}) {
            EXPECT_EQ(routine.run(*both, 2, *both), RC_OK);
            EXPECT_EQ(toVector(*both), routine.stereoOut);
        }
        EXPECT_EQ(toVector(in), routine.stereoIn);

        // The few samples cannot fill a frame of INT_MAX channels, which counts as an empty
        // success and not as an error.
        EXPECT_EQ(routine.run(in, INT_MAX, longer), RC_OK);
        EXPECT_TRUE(longer.isEmpty()) << "there is no whole frame";
    }
}

TEST(AudioTools, LayoutsAndFadesReportBadArgumentsAndLackOfMemory)
{
    for (sRoutine const& routine : kRoutines) {
        SCOPED_TRACE(routine.name);
        Array<short> const in = toArray(routine.stereoIn);
        Array<short> invalid = Array<short>::sharedInvalid();
        Array<short> out;
        EXPECT_EQ(routine.run(in, 0, out), RC_ERROR);
        EXPECT_EQ(routine.run(invalid, 1, out), RC_ERROR);
        EXPECT_EQ(routine.run(in, 1, invalid), RC_ERROR);

        HeapProbe heap;
        heap.failAllocation(1);
        EXPECT_EQ(routine.run(in, 2, out), RC_ERROR);
    }
}

TEST(AudioTools, NothingAllocatesWhenTheCallerKeepsItsArrays)
{
    Array<short> const in = toArray(noise(480, 10000));
    Array<short> out(480);
    Array<int> levels(3);
    int state[AudioTools::kFilterStateSize] = {};

    // Made after the arrays, so that only the allocations of the routines count.
    HeapProbe const heap;
    for (sRoutine const& routine : kRoutines)
        EXPECT_EQ(routine.run(in, 3, out), RC_OK);
    EXPECT_EQ(AudioTools::fade(out, 3, FADE_OUT, out), RC_OK);
    EXPECT_EQ(AudioTools::biquadFilter(in, state, out), RC_OK);
    EXPECT_EQ(AudioTools::getRMS(kLog, out, 3, AudioTools::kWholeBlock, 0, levels), RC_OK);
    // With one channel there is nothing to reorder, and out ends up on the same samples as in.
    // This comes last because a later write to out would need samples of its own.
    EXPECT_EQ(AudioTools::mux(in, 1, out), RC_OK);
    EXPECT_EQ(out.data(), in.data());
    EXPECT_EQ(heap.allocations(), 0);
}

TEST(AudioTools, TheFilterCarriesItsStateFromCallToCall)
{
    int state[AudioTools::kFilterStateSize] = {};
    Array<short> const constant = Array<short>::of({1000, 1000, 1000});
    EXPECT_THAT(AudioTools::biquadFilter(constant, state), ElementsAre(755, 385, 196));
    EXPECT_THAT(constant, testing::Each(1000));
    EXPECT_TRUE(AudioTools::biquadFilter({}, state).isEmpty());
    // The state holds the last two inputs and then the last two outputs, the newest first. The
    // empty call before this left it as it was.
    EXPECT_THAT(state, ElementsAre(1000, 1000, 196, 385));

    // -655.04 is cut towards zero.
    EXPECT_THAT(AudioTools::biquadFilter(Array<short>::of({0}), state), ElementsAre(-655));
    EXPECT_THAT(state, ElementsAre(0, 1000, -655, 196));

    // The step from the lowest to the highest sample gives 49478, which does not fit a short and
    // wraps to -16058.
    int settled[] = {-32768, -32768, 0, 0};
    EXPECT_THAT(AudioTools::biquadFilter(Array<short>::of({32767, 32767}), settled), ElementsAre(49478 - 65536, -8189));
}

TEST(AudioTools, DecibelsAreTruncatedAndSaturate)
{
    // 32768 * 10^(-6/20) is 16422.9, cut to 16422. Above 0 dB the result stays at full scale.
    EXPECT_EQ(AudioTools::calcLog2LinForS16(-6), 16422);
    EXPECT_EQ(AudioTools::calcLog2LinForS16(1), 32768);
    EXPECT_EQ(AudioTools::calcLog2LinForU16(-20), 6553);
    EXPECT_EQ(AudioTools::calcLog2LinForU16(1), 65535);
    EXPECT_EQ(AudioTools::calcLog2Lin(6, -10), -19);
    EXPECT_EQ(AudioTools::calcLog2Lin(200, 10), INT_MAX);
    EXPECT_EQ(AudioTools::calcLog2Lin(INT_MAX, -1), INT_MIN);
    // A factor too large for a double, multiplied by 0, must give 0 and not NaN.
    EXPECT_EQ(AudioTools::calcLog2Lin(INT_MAX, 0), 0);
}

TEST(AudioTools, NoiseFillsItsRangeEvenly)
{
    Array<short> out;
    ASSERT_EQ(AudioTools::generateWhiteNoise(out, 20000, -60), RC_OK);
    // -60 dB of 32768 is 32.8, which bounds the range. Evenly spread noise lies about 4.8 dB below
    // its peak, hence the level near -64.7.
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 33);
    EXPECT_NEAR(levelDb(toVector(out)), -64.7, 0.3);

    EXPECT_EQ(AudioTools::generateWhiteNoise(out, 100, 1), RC_ERROR);
    EXPECT_EQ(out.count(), 20000);
    EXPECT_EQ(AudioTools::generateWhiteNoise(out, 2, -200), RC_OK);
    EXPECT_THAT(out, ElementsAre(0, 0));
}

int levelByDivision(Samples const& samples)
{
    // Each square is divided before it is added, so the sum stays within the largest square, 2^30,
    // and fits an int. What each division cuts off is part of the expected result.
    int sum = 0;
    for (int const sample : samples)
        sum += sample * sample / static_cast<int>(samples.size());
    return static_cast<int>(std::sqrt(sum));
}

TEST(AudioTools, LevelsEqualThoseOfPlainDivision)
{
    for (int const length : {1, 2, 3, 7, 15, 16, 17, 160, 255, 256, 257, 441, 4097, 65537}) {
        // A constant whose square the length divides lies on the edge of a quotient and of a root: one off shows.
        auto const onEdge = static_cast<short>(32767 / length * length);
        Samples const channels[] = {noise(length, 32767), noise(length, 20), Samples(length, -32768),
                                    Samples(length, onEdge)};
        Samples bare;
        Samples framed;
        std::vector<int> expected;
        for (Samples const& channel : channels) {
            bare = concat(bare, channel);
            // The three loud frames before each channel and the one after it would raise the level
            // if the window were off by a frame.
            framed = concat(concat(concat(framed, {30000, 30000, 30000}), channel), {30000});
            expected.push_back(levelByDivision(channel));
        }
        Array<short> interleaved;
        AudioTools::mux(toArray(bare), 4, interleaved);
        EXPECT_EQ(toVector(AudioTools::getRMS(kLog, toArray(framed), 4, length, 3)), expected) << length;
        EXPECT_EQ(toVector(AudioTools::getRMSi(interleaved, 4)), expected) << length;
    }
}

TEST(AudioTools, LevelsNeedDataAndAWindowInsideIt)
{
    Array<short> const data = toArray(concat(Samples(160, 1600), Samples(160, -320)));
    EXPECT_THAT(AudioTools::getRMS(kLog, data, 2, AudioTools::kWholeBlock, 0), ElementsAre(1600, 320));
    EXPECT_THAT(AudioTools::getRMS(kLog, data, 2, 100, 60), ElementsAre(1600, 320));
    EXPECT_THAT(AudioTools::getRMS(kLog, data, 2, 1, 159), ElementsAre(1600, 320));

    LogCapture log;
    EXPECT_TRUE(AudioTools::getRMS(kLog, {}, 2, 1, 0).isEmpty());
    EXPECT_TRUE(AudioTools::getRMS(kLog, data, 0, 1, 0).isEmpty());
    EXPECT_TRUE(AudioTools::getRMSi(data, 0).isEmpty());
    EXPECT_TRUE(AudioTools::getRMSi(data, 321).isEmpty());
    EXPECT_TRUE(log.errors().empty());

    // A window must end within the 160 frames of a channel: 61 + 100 is one too many. In 32 bits 2
    // + UINT_MAX wraps to 1, so a plain sum would let that window pass.
    std::tuple<int, int, unsigned int> const refused[] = {{2, 100, 61}, {2, 0, 0},        {2, 1, 160},    {2, -1, 1},
                                                          {321, -1, 0}, {2, 2, UINT_MAX}, {2, INT_MAX, 1}};
    for (auto const& [channels, length, offset] : refused) {
        log.clear();
        EXPECT_FALSE(AudioTools::getRMS(kLog, data, channels, length, offset).isValid()) << length << ' ' << offset;
        EXPECT_THAT(log.errors(), ElementsAre(" getRMS(): param check failed."));
    }
}

class AudioToolsTimer : public testing::Test
{
protected:
    // Gives later tests the platform's resolution back, even after a failed assertion.
    ~AudioToolsTimer() override { gTickResolution = 0; }
};

TEST_F(AudioToolsTimer, CountsTicksAlsoAfterMonths)
{
    // These are 8640000000 ms, beyond 32 bits. The timer counts 100 per millisecond and returns
    // the low 32 bits, so 100 days read as 711573504.
    constexpr std::int64_t kHundredDays = 100LL * 24 * 3600 * 1000;
    gTickResolution = 1'000'000'000;
    ManualClock clock(kHundredDays);
    AudioTools const timer;

    clock.advance(1234);
    EXPECT_EQ(timer.getElapsedTime(), 123400U);
    EXPECT_EQ(timer.getCurrentTime(), static_cast<std::uint32_t>((kHundredDays + 1234) * 100));
    clock.set(2 * kHundredDays);
    EXPECT_EQ(timer.getElapsedTime(), static_cast<std::uint32_t>(kHundredDays * 100));
    // A clock that steps back behind the start counts as no time, not as a huge wrapped
    // difference.
    clock.set(kHundredDays - 1);
    EXPECT_EQ(timer.getElapsedTime(), 0U);
}

TEST_F(AudioToolsTimer, FallsBackOnTheMillisecondClockAndSurvivesItsWrap)
{
    gTickResolution = 100;
    ManualClock clock(UINT32_MAX);
    AudioTools const timer;

    // UINT32_MAX + 3 wraps to 2, hence the current time of 200, while the elapsed time still comes
    // from a difference of 3 ms.
    clock.advance(3);
    EXPECT_EQ(timer.getElapsedTime(), 300U);
    EXPECT_EQ(timer.getCurrentTime(), 200U);
}

} // namespace
} // namespace velora::audio
