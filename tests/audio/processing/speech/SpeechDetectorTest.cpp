#include "audio/processing/SpeechDetector.h"

#include <gtest/gtest.h>

#include <climits>

namespace velora::audio {
namespace {

using eEvent = SpeechDetector::eEvent;

constexpr SpeechDetector::sParameters kDefaults{2000, 10000, 120, 200, 100, -60, 990, 900, 6};
constexpr int kChunkMs = 32;
constexpr int kQuiet = 100;
constexpr int kLoud = 3000;

/// Feeds `count` chunks at most, and tells which of them brought the first event; 0 when none did.
std::pair<int, eEvent> feed(SpeechDetector& detector, int level, int count = 1000)
{
    for (int chunk = 1; chunk <= count; ++chunk) {
        if (eEvent const event = detector.analyse(level, kChunkMs); event != eEvent::None)
            return {chunk, event};
    }
    return {0, eEvent::None};
}

TEST(SpeechDetector, OnlyAnUnbrokenRunIsSpeechAndOnlyALongPauseEndsIt)
{
    SpeechDetector detector(kDefaults);
    for (int click = 0; click < 5; ++click) {
        EXPECT_EQ(feed(detector, kQuiet, 10).first, 0);
        EXPECT_EQ(feed(detector, kLoud, 3).first, 0);
    }
    feed(detector, kQuiet, 1);
    EXPECT_EQ(feed(detector, kLoud), std::pair(4, eEvent::SpeechFound));

    // 2120 ms are 66.25 chunks.
    EXPECT_EQ(feed(detector, kQuiet, 66).first, 0);
    EXPECT_EQ(feed(detector, kLoud, 4).first, 0);
    EXPECT_EQ(feed(detector, kQuiet), std::pair(67, eEvent::SpeechEnded));
    EXPECT_FALSE(detector.speechDetected());
}

TEST(SpeechDetector, FoundSpeechOutlastsATimeOutAndARestart)
{
    SpeechDetector::sParameters impatient = kDefaults;
    impatient.maxSilence = 1000;
    SpeechDetector detector(impatient);
    feed(detector, kQuiet, 10);
    feed(detector, kLoud);
    EXPECT_EQ(feed(detector, kQuiet), std::pair(32, eEvent::TimedOut));

    detector.restart();
    EXPECT_TRUE(detector.speechDetected());
    detector.reset();
    EXPECT_FALSE(detector.speechDetected());
}

TEST(SpeechDetector, TheNoiseEstimateAdaptsFastAtFirstThenRisesSlowlyAndFallsToItsFloor)
{
    SpeechDetector detector(kDefaults);
    for (auto const& [level, estimate] :
         {std::pair(1000, 1000), {2000, 1500}, {2000, 1750}, {2750, 1760}, {0, 1567}, {1500, 1500}}) {
        detector.analyse(level, kChunkMs);
        EXPECT_EQ(detector.noiseEstimate(), estimate) << level;
    }
    feed(detector, 0, 100);
    EXPECT_EQ(detector.noiseEstimate(), 32);
}

TEST(SpeechDetector, TheLargestSettingsOverflowNothing)
{
    SpeechDetector detector({INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, -80, INT_MAX, INT_MAX, INT_MAX});
    EXPECT_EQ(detector.leadInChunks(1), 2LL * INT_MAX);
    for (int const level : {32768, 0, 32768, 1, 32768, 32768}) {
        EXPECT_EQ(detector.analyse(level, INT_MAX), eEvent::TimedOut);
        EXPECT_GE(detector.noiseEstimate(), 3);
    }
    EXPECT_EQ(detector.totalTimeMs(), 6LL * INT_MAX);
}

} // namespace
} // namespace velora::audio
