#pragma once

#include "platform/engine/Buffer.h"
#include "platform/engine/RecentLeast.h"
#include "platform/engine/Settings.h"

#include <speex/speex_preprocess.h>

#include <memory>

namespace velora::engine {

/// Reduces a steady noise, as far as the voice in it needs, with SpeexDSP's preprocessor, and gives the speech
/// probability.
///
/// A recogniser loses words to any noise reduction where there is little noise: it hears the voice's soft onsets and
/// endings changed with the noise. So the reduction follows the voice's level over the noise: where the voice stands
/// well clear of it, the frame passes as it came in, and where the noise comes near the voice, the preprocessor's
/// output is taken. Until the voice has been heard, the noise is reduced. Where the noise comes nearer still, the
/// reduction goes deeper, also while a prompt plays: a noise that close to the voice covers what the filter leaves of
/// the echo, so the deeper reduction has no residual standing out of it to break into fragments.
class NoiseReducer
{
public:
    /// False when there is no memory.
    [[nodiscard]] bool init(sSettings const& settings);

    /// Hands out the frame before, in place of `frame`: the preprocessor's overlapping windows hold one back.
    void process(short* frame);

    /// Drops the audio under way and keeps the levels of the voice and the noise.
    void forgetAudio();

    /// Of the last frame, in percent.
    int speechProbability() const;

private:
    struct sDestroy
    {
        void operator()(SpeexPreprocessState* state) const { speex_preprocess_state_destroy(state); }
    };

    void trackLevels_();
    float voiceOverNoiseDb_() const; ///< 0 until the voice has been heard
    float wantedShare_() const;
    void setSuppression_();

    int frameShift_ = 0;
    int bins_ = 0;
    float levelRate_ = 0;   ///< per frame, of the voice's level and of the share of the reduction
    float voiceLevel_ = 0;  ///< the mean power of the frames that the voice dominates; 0 until one has been heard
    float noiseLevel_ = 0;  ///< the quietest frame's power of late
    float share_ = 1;       ///< of the preprocessor's output in what is handed out
    float deepening_ = 0;   ///< the share of the deeper reduction that is taken
    int suppressionDb_ = 0; ///< the preprocessor's setting

    RecentLeast quietest_; ///< of the frames' powers

    std::unique_ptr<SpeexPreprocessState, sDestroy> preprocessor_;
    Buffer<short> held_;           ///< the frame before, as it came in
    Buffer<short> reduced_;        ///< scratch: the preprocessor's output
    Buffer<spx_int32_t> spectrum_; ///< scratch: a power spectrum of the preprocessor's
};

} // namespace velora::engine
