#include "platform/engine/TwoPathFilter.h"

#include <algorithm>
#include <cmath>

namespace velora::engine {
namespace {

/// The room's own change, by which the weights' uncertainty grows back, also sets how low that uncertainty settles.
/// With a fast drift it stays above the error that the user and the noise leave: the path then takes whole steps
/// towards each frame and learns their sound into the path, where it comes out as echo; with a slow one it takes the
/// error for noise once it has learned a few notes, and learns each new one slowly. The settled path drifts slowly, the
/// quick one as fast as it needs to follow music.
///
/// A note held over several frames shows the path at the same few frequencies of its bins again and again. Taken as
/// new evidence each time, it makes the weights sure of the whole path, and the next note, at other frequencies of the
/// same bins, is taken for noise. So the quick path grows sure of its weights only as far as each bin's sound is new.
/// The settled one counts every frame: its sureness is what keeps a user who talks over a held note out of it.
///
/// A room whose every partition may carry all of the path's power is a prior as many times too large as the tail has
/// partitions, less the decay. With it the settled path would take whole steps towards a user who talks over the first
/// words of a prompt, and learn the voice; so it shares that power out over the tail. The quick one is meant to take
/// whole steps, towards each new note.
///
/// Whole steps also learn what a low sound spills across the square error frame, so the quick path learns from a
/// tapered one. The settled path, tapered as well, learned a speech prompt no faster and a music prompt no deeper.
using Path = EchoPathFilter;
constexpr Path::sPace kSettled{2560, Path::eSureness::EveryFrame, Path::ePrior::SpreadOverTail,
                               Path::eErrorFrame::Square};
constexpr Path::sPace kQuick{40, Path::eSureness::NewSoundOnly, Path::ePrior::WholeInEachPartition,
                             Path::eErrorFrame::Tapered};

/// The quick path plainly removes more echo where its error has half the settled one's power: the user's voice, which
/// both leave, does not make such a difference.
constexpr float kPlainlyLess = 0.5F;

/// Of the paths' errors: long enough that a syllable does not decide, short enough to take up a new note soon.
constexpr float kLevelSeconds = 0.08F;

/// In a bin where no echo is, the quick path still fits a little of a voice by chance: a share of the settled error
/// up to this is not taken for echo that the quick one has learned.
constexpr float kChanceRemoval = 0.2F;

} // namespace

bool TwoPathFilter::init(sSettings const& settings)
{
    levelRate_ =
        -std::expm1(-static_cast<float>(settings.frameShift) / static_cast<float>(settings.sampleRate) / kLevelSeconds);
    return settled_.init(settings, kSettled) && quick_.init(settings, kQuick) &&
           quickError_.allocate(settings.frameShift) && wrongEcho_.allocate(settled_.bins());
}

void TwoPathFilter::process(short const* microphone, short const* const* references, short* out, bool learns)
{
    settled_.process(microphone, references, out, learns);
    quick_.process(microphone, references, quickError_.data(), learns);
    if (!learns)
        return;
    findWrongEcho_();

    int const frameShift = settled_.frameShift();
    settledLevel_ += levelRate_ * (energyOf(out, frameShift) - settledLevel_);
    quickLevel_ += levelRate_ * (energyOf(quickError_.data(), frameShift) - quickLevel_);
    // A quick path that has learned the user is not taken, and its drift soon lets it learn the room again.
    if (quickLevel_ < kPlainlyLess * settledLevel_) {
        settled_.takeWeightsOf(quick_);
        settledLevel_ = quickLevel_;
    }
}

void TwoPathFilter::findWrongEcho_()
{
    float const* const wrongWeights = settled_.wrongEcho();
    float const* const settledPower = settled_.meanErrorPower();
    float const* const quickPower = quick_.meanErrorPower();
    for (int k = 0; k < settled_.bins(); ++k) {
        // The quick path's error is the settled one's less what it removes beyond it. One step of the samples keeps
        // silence from counting as removed.
        float const removed = (settledPower[k] - quickPower[k]) / (settledPower[k] + 1);
        wrongEcho_[k] = std::max(wrongWeights[k], removed > kChanceRemoval ? removed : 0.0F);
    }
}

void TwoPathFilter::forgetAudio()
{
    settled_.forgetAudio();
    quick_.forgetAudio();
}

} // namespace velora::engine
