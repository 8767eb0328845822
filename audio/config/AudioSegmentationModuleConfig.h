/*
 * Holds nine tuning values for splitting audio into segments. Each key may be left out, and its
 * member then keeps the default given at the end of the class. The table in `keys` sets the limits
 * for configured values.
 */
#pragma once

#include "audio/config/IAudioSegmentationModuleConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class AudioSegmentationModuleConfig final
    : public config::ModuleTypeConfig<AudioSegmentationModuleConfig, IAudioSegmentationModuleConfig>
{
public:
    static constexpr char const* kType = "AudioSegmentationModule";

    static constexpr auto keys()
    {
        using Self = AudioSegmentationModuleConfig;
        // Limits include their end points: a "fast_adaption_length" of 0 is accepted, as is 500,
        // whereas "jump_back_time" starts at 1. The noise level is the one setting that must be
        // negative, from -80 to -30.
        return std::array{
            key<&Self::minTrailingSilence_>("min_trailing_silence").atLeast(500),
            key<&Self::maxSilence_>("max_silence").atLeast(1000),
            key<&Self::minSpeechLength_>("min_speech_length").atLeast(1),
            key<&Self::jumpBackTime_>("jump_back_time").atLeast(1),
            key<&Self::fastAdaptionLength_>("fast_adaption_length").atLeast(0).atMost(500),
            key<&Self::minNoiseEstLevel_>("min_noise_est_level").atLeast(-80).atMost(-30),
            key<&Self::noiseEstRiseFactor_>("noise_est_rise_factor").atLeast(1),
            key<&Self::noiseEstDecayFactor_>("noise_est_decay_factor").atLeast(1),
            key<&Self::minSNR_>("min_snr").atLeast(3),
        };
    }

    // The getters convert nothing, so the module receives each number in the unit in which the
    // configuration states it.
    int getMinTrailingSilence() const override { return minTrailingSilence_; }
    int getMaxSilence() const override { return maxSilence_; }
    int getMinSpeechLength() const override { return minSpeechLength_; }
    int getJumpBackTime() const override { return jumpBackTime_; }
    int getFastAdaptionLength() const override { return fastAdaptionLength_; }
    int getMinNoiseEstLevel() const override { return minNoiseEstLevel_; }
    int getNoiseEstRiseFactor() const override { return noiseEstRiseFactor_; }
    int getNoiseEstDecayFactor() const override { return noiseEstDecayFactor_; }
    int getMinSNR() const override { return minSNR_; }

    ZQ_TOP_LEVEL_CONFIG(AudioSegmentationModuleConfig)

private:
    // Keep these defaults and the limits in step when changing either. Now 2000 meets the minimum
    // of 500, 10000 that of 1000, and -60 lies between -80 and -30.
    int minTrailingSilence_ = 2000;
    int maxSilence_ = 10000;
    int minSpeechLength_ = 120;
    int jumpBackTime_ = 200;
    int fastAdaptionLength_ = 100;
    int minNoiseEstLevel_ = -60;
    int noiseEstRiseFactor_ = 990;
    int noiseEstDecayFactor_ = 900;
    int minSNR_ = 6;
};

} // namespace velora::audio
