#pragma once

namespace velora::audio {

/// Finds the start and the end of speech in a series of chunk levels, by their ratio to a running estimate of the
/// noise. It has no lock. Times are in milliseconds.
class SpeechDetector
{
public:
    /// As the configuration has them: the levels in dB and the factors per mille.
    struct sParameters
    {
        int minTrailingSilence;
        int maxSilence;
        int minSpeechLength;
        int jumpBackTime;
        int fastAdaptionLength;
        int minNoiseEstLevel;
        int noiseRiseFactor;
        int noiseDecayFactor;
        int minSnr;
    };

    enum class eEvent
    {
        None,
        SpeechFound,
        SpeechEnded, ///< the trailing silence is complete
        TimedOut     ///< silence for too long; speech that was found stays found
    };

    explicit SpeechDetector(sParameters const& parameters = {});

    /// Begins a new stream: its clock, its silence and its noise estimate start afresh, and speech under way goes on.
    void restart();

    /// Forgets the speech too.
    void reset();

    /// Takes the RMS level and the duration of the next chunk.
    eEvent analyse(int level, int durationMs);

    bool speechDetected() const { return speechDetected_; }
    int noiseEstimate() const { return noiseEstimate_; }
    long long speechTimeMs() const { return speechTimeMs_; }
    long long totalTimeMs() const { return totalTimeMs_; }

    /// How much audio has to be kept while no speech is detected, as a time and in chunks of at least 1 ms.
    long long leadInMs() const;
    long long leadInChunks(int durationMs) const;

private:
    void estimateNoise_(int level, bool isFirst);
    eEvent countSpeech_(int durationMs);
    eEvent countSilence_(int durationMs);

    sParameters parameters_;
    int minNoiseLevel_; ///< an RMS level
    int minSnrLevel_;   ///< in tenths of the noise level

    bool speechDetected_ = false;
    int noiseEstimate_ = 0;
    long long speechTimeMs_ = 0;
    long long silenceTimeMs_ = 0; ///< since speech was last confirmed
    long long totalTimeMs_ = 0;
};

} // namespace velora::audio
