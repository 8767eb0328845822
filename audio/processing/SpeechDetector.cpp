/*
 * Classifies each chunk as speech or silence by its level over an adaptive noise estimate, and
 * turns runs of either into events. analyse() updates the clock and the estimate first, then feeds
 * the chunk to one of two counters. During a stream, a counter is cleared only once the other has
 * added up to minSpeechLength, so short bursts and short gaps do not break a run.
 */
#include "audio/processing/SpeechDetector.h"

#include "audio/stream/AudioTools.h"

#include <algorithm>
#include <climits>

namespace velora::audio {
namespace {

constexpr long long kPerMille = 1000;
constexpr int kTenths = 10;

/// Factors above 1000 make the estimate run away. Held to 32 bits, its product with any factor fits in 64.
int saturated(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

// The noise level is at least 1 because analyse() divides by the estimate.
SpeechDetector::SpeechDetector(sParameters const& parameters)
    : parameters_(parameters),
      minNoiseLevel_(std::max(AudioTools::calcLog2LinForS16(parameters.minNoiseEstLevel), 1)),
      minSnrLevel_(AudioTools::calcLog2Lin(parameters.minSnr, kTenths))
{}

void SpeechDetector::restart()
{
    // A total of 0 also makes analyse() ignore the old noise estimate.
    totalTimeMs_ = 0;
    silenceTimeMs_ = 0;
}

void SpeechDetector::reset()
{
    *this = SpeechDetector(parameters_);
}

SpeechDetector::eEvent SpeechDetector::analyse(int level, int durationMs)
{
    bool const isFirst = totalTimeMs_ == 0;
    totalTimeMs_ += durationMs;
    estimateNoise_(level, isFirst);
    // Level 300 over noise 100 gives 30, three times the noise in tenths.
    bool const isSpeech = 1LL * level * kTenths / noiseEstimate_ > minSnrLevel_;
    return isSpeech ? countSpeech_(durationMs) : countSilence_(durationMs);
}

void SpeechDetector::estimateNoise_(int level, bool isFirst)
{
    long long const old = isFirst ? level : noiseEstimate_;
    // With a weight of 990, noise 100 and level 1100 give 110, so loud chunks raise the estimate
    // slowly.
    long long const weight =
        totalTimeMs_ > parameters_.fastAdaptionLength ? parameters_.noiseRiseFactor : kPerMille / 2;
    int estimate = saturated(((kPerMille - weight) * level + weight * old) / kPerMille);
    if (estimate > level)
        estimate = std::max(saturated(1LL * parameters_.noiseDecayFactor * estimate / kPerMille), level);
    noiseEstimate_ = std::max(estimate, minNoiseLevel_);
}

SpeechDetector::eEvent SpeechDetector::countSpeech_(int durationMs)
{
    speechTimeMs_ += durationMs;
    if (speechTimeMs_ < parameters_.minSpeechLength)
        return eEvent::None;
    silenceTimeMs_ = 0;
    return std::exchange(speechDetected_, true) ? eEvent::None : eEvent::SpeechFound;
}

SpeechDetector::eEvent SpeechDetector::countSilence_(int durationMs)
{
    silenceTimeMs_ += durationMs;
    if (silenceTimeMs_ < parameters_.minSpeechLength)
        return eEvent::None;

    speechTimeMs_ = 0;
    // With minSpeechLength 100 and minTrailingSilence 500, speech ends at 600 ms of silence.
    if (speechDetected_ && silenceTimeMs_ - parameters_.minSpeechLength >= parameters_.minTrailingSilence) {
        speechDetected_ = false;
        return eEvent::SpeechEnded;
    }
    return silenceTimeMs_ >= parameters_.maxSilence ? eEvent::TimedOut : eEvent::None;
}

long long SpeechDetector::leadInMs() const
{
    return static_cast<long long>(parameters_.minSpeechLength) + parameters_.jumpBackTime;
}

long long SpeechDetector::leadInChunks(int durationMs) const
{
    // Each time is rounded down by itself: 150 and 310 ms in 20 ms chunks give 7 + 15 = 22.
    return static_cast<long long>(parameters_.minSpeechLength / durationMs) + parameters_.jumpBackTime / durationMs;
}

} // namespace velora::audio
