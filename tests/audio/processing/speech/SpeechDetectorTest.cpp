/*
 * Feeds made-up levels and durations to a SpeechDetector and checks the events, noise estimates
 * and lead-in times that it reports. No audio is involved: a scenario is a list of runs of equal
 * level, which eventsOf() plays chunk by chunk and turns into a string such as " found@320
 * end@2440". The detector keeps its state between calls, so a test can go on with the same object,
 * with or without a restart() or reset() in between.
 */
#include "audio/processing/SpeechDetector.h"

#include <gmock/gmock.h>

#include <climits>

namespace velora::audio {
namespace {

using testing::ElementsAre;
using Parameters = SpeechDetector::sParameters;
using Event = SpeechDetector::eEvent;

constexpr Parameters kDefaults{2000, 10000, 120, 200, 100, -60, 990, 900, 6};

constexpr Parameters with(int Parameters::*field, int value)
{
    Parameters parameters = kDefaults;
    parameters.*field = value;
    return parameters;
}

struct sRun
{
    int level;
    int chunks;
};

/// The events, each with its time, of chunks of 20 ms.
std::string eventsOf(SpeechDetector& detector, std::vector<sRun> const& runs)
{
    std::string events;
    for (sRun const& run : runs) {
        for (int chunk = 0; chunk < run.chunks; ++chunk) {
            // The time is read after the chunk was analysed and so includes it: ten quiet and six
            // loud chunks give 320, not 300.
            Event const event = detector.analyse(run.level, 20);
            if (event != Event::None)
                events += (event == Event::SpeechFound   ? " found@"
                           : event == Event::SpeechEnded ? " end@"
                                                         : " timeout@") +
                          std::to_string(detector.totalTimeMs());
        }
    }
    return events;
}

TEST(SpeechDetector, FindsStartAndEnd)
{
    // Speech takes 120 ms of loud chunks in a row, so five are too few and one quiet chunk starts
    // the count again. The end takes 2120 ms of quiet: 320 + 2120 = 2440. A click does not start
    // the whole pause again, but 120 ms of quiet must follow it: 320 + 2000 + 20 + 120 = 2460.
    struct
    {
        char const* name;
        Parameters parameters;
        std::vector<sRun> runs;
        char const* events;
    } const cases[] = {
        {"an utterance", kDefaults, {{100, 10}, {5000, 6}, {100, 110}}, " found@320 end@2440"},
        {"too short", kDefaults, {{100, 10}, {5000, 5}, {100, 110}}, ""},
        {"a broken run", kDefaults, {{100, 10}, {5000, 5}, {100, 1}, {5000, 5}}, ""},
        {"a pause", kDefaults, {{100, 10}, {5000, 6}, {100, 105}, {5000, 6}, {100, 106}}, " found@320 end@4660"},
        {"a click in the pause",
         kDefaults,
         {{100, 10}, {5000, 6}, {100, 100}, {5000, 1}, {100, 6}},
         " found@320 end@2460"},
        {"only silence", kDefaults, {{0, 500}}, " timeout@10000"},
        {"loud from the start is noise", kDefaults, {{5000, 500}}, " timeout@10000"},
        {"twice the floor", kDefaults, {{0, 10}, {64, 6}}, " found@320"},
        {"just below twice the floor", kDefaults, {{0, 10}, {63, 6}}, ""},
        {"3 dB", with(&Parameters::minSnr, 3), {{0, 10}, {48, 6}}, " found@320"},
        {"just below 3 dB", with(&Parameters::minSnr, 3), {{0, 10}, {47, 6}}, ""},
        {"the largest ratio", with(&Parameters::minSnr, INT_MAX), {{0, 10}, {32768, 20}}, ""},
        {"the longest trailing silence",
         with(&Parameters::minTrailingSilence, INT_MAX),
         {{100, 10}, {5000, 6}, {100, 500}},
         " found@320 timeout@10320"},
    };
    for (auto const& c : cases) {
        SpeechDetector detector(c.parameters);
        EXPECT_EQ(eventsOf(detector, c.runs), c.events) << c.name;
    }
}

TEST(SpeechDetector, TheNoiseEstimateAdaptsFastThenSlowlyAndDecaysToTheLevelOrTheFloor)
{
    SpeechDetector detector(kDefaults);
    std::vector<int> estimates;
    // The first level is taken over as it is. The next two each close half of the gap, the fourth
    // a hundredth: 1750 + 10000 / 100 = 1850.
    for (int const level : {1000, 2000, 2000, 11750, 1000, 1600, 0}) {
        detector.analyse(level, 32);
        estimates.push_back(detector.noiseEstimate());
    }
    EXPECT_THAT(estimates, ElementsAre(1000, 1500, 1750, 1850, 1656, 1600, 1425));

    detector.restart();
    detector.analyse(5, 32);
    EXPECT_EQ(detector.noiseEstimate(), 32);
}

TEST(SpeechDetector, SpeechSurvivesATimeOutAndARestartButNotAReset)
{
    SpeechDetector detector(with(&Parameters::maxSilence, 1000));
    EXPECT_EQ(eventsOf(detector, {{100, 10}, {5000, 6}, {100, 50}}), " found@320 timeout@1320");
    // The clock starts again at zero, so the time-out moves from 320 + 1000 to 1000.
    detector.restart();
    EXPECT_EQ(eventsOf(detector, {{100, 50}}), " timeout@1000");
    EXPECT_TRUE(detector.speechDetected());
    detector.reset();
    EXPECT_FALSE(detector.speechDetected());
}

TEST(SpeechDetector, TheLargestValuesOverflowNothing)
{
    SpeechDetector detector({INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, -80, INT_MAX, INT_MAX, 3});
    EXPECT_EQ(detector.leadInMs(), 2LL * INT_MAX);
    EXPECT_EQ(detector.leadInChunks(1), 2LL * INT_MAX);

    detector.analyse(32768, INT_MAX - 1);
    for (int chunk = 0; chunk < 5; ++chunk) {
        EXPECT_EQ(detector.analyse(1, INT_MAX), Event::TimedOut);
        EXPECT_EQ(detector.noiseEstimate(), INT_MAX);
    }
}

} // namespace
} // namespace velora::audio
