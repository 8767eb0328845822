/*
 * Turns the frames waiting in a ring buffer into resampled output and keeps the position between
 * calls. init allocates the windows, chooses a bank and derives the gain, and must succeed before
 * process or restart, which use the bank unchecked. process verifies the supply, peeks at the
 * input, filters it in runs and drops only what no later output needs. The anchor in next_ counts
 * from the oldest stored frame, so each drop has to move it back by the same amount.
 */
#include "speechsrc/Resampler.h"

#include "speechsrc/Samples.h"

#include <cstdlib>
#include <numeric>

namespace velora::speechsrc {
namespace {

/// The most input that one call can need. The rounded step drifts over a cycle, and the window may have to cover that
/// drift at both ends.
int largestWindow(sSincFilter const& filter)
{
    constexpr int kRoundingMargin = 100;
    sRatio const& ratio = filter.ratio;
    // For 160 phases, an inPerOut of 180633 and 441 frames per cycle, the division yields 440, a
    // drift of 1.
    std::int64_t const drift = std::abs(ratio.phases * ratio.inPerOut / kOneQ16 - ratio.inputPerCycle);
    return filter.maxTapCount() + kRoundingMargin +
           static_cast<int>(kSrcMaxFramesPerCall * ratio.inPerOut / kOneQ16 + 2 * drift);
}

} // namespace

// Mono counts as planar: both layouts are then the same, and the kernel can write straight to the
// output.
Resampler::Resampler(sSincFilter const& filter, SrcConfig const& config, KernelFunction kernel)
    : filter_(filter),
      kernel_(kernel),
      channels_(config.outputChannels),
      interleaved_(config.outputInterleaved != 0 && channels_ > 1),
      paddedTapCount_(filter.paddedTapCount()),
      windowFrames_(std::min(config.bufferSize, largestWindow(filter)))
{}

eSrcResult Resampler::init(sLogTarget const& log)
{
    // The kernels read whole vectors, whose padding meets whatever lies behind the input.
    std::size_t const windowLength = windowFrames_ + paddedTapCount_;
    windowSamples_ = allocateBlock<std::int16_t>(channels_ * windowLength);
    if (!windowSamples_)
        return SRC_FAILURE(log, SRC_OUT_OF_MEMORY);
    for (int channel = 0; channel < channels_; ++channel)
        windows_[channel] = &windowSamples_[channel * windowLength];

    if (eSrcResult const result = createBank_(log); result != SRC_OK)
        return result;
    restart();
    tapCount_ = bank_->describe(0).tapCount;
    return calculateGain_() ? SRC_OK : SRC_ERROR;
}

eSrcResult Resampler::createBank_(sLogTarget const& log)
{
    auto const refuseCoarseTable = [&] {
        return SRC_REFUSAL(log, SRC_INVALID_FILTER, "L of \"%i\" is too small for the given sample rate ratio.",
                           filter_.table.L);
    };
    // Must precede the polyphase bank, which divides by the whole part of this step.
    if (filter_.tableStep() < kOneQ16)
        return refuseCoarseTable();

    if (!PolyphaseBank::isAffordable(filter_)) {
        // bank_ points into this object's own optional, so a copied or moved Resampler would refer
        // to the old one.
        bank_ = &perSample_.emplace(filter_);
        return perSample_->init() ? SRC_OK : SRC_FAILURE(log, SRC_OUT_OF_MEMORY);
    }
    bank_ = &polyphase_.emplace();
    eSrcResult const result = polyphase_->init(filter_);
    if (result == SRC_INVALID_FILTER)
        return refuseCoarseTable();
    return result == SRC_OK ? SRC_OK : SRC_FAILURE(log, SRC_ERROR);
}

/// Makes the first output's gain at 0 Hz one.
bool Resampler::calculateGain_()
{
    constexpr std::uint32_t kKernelScale = 1U << (kProductShift + kSumShift + kGainShift);
    // Phase 0 stands for all phases. A coefficient sum of 16384 gives a gain of 16384, and twice
    // that sum gives 8192.
    std::int16_t const* const vector = bank_->prepareRun(0, 1)->coefficients;
    auto const sum = static_cast<std::uint32_t>(std::accumulate(vector, vector + paddedTapCount_, 0));
    if (sum == 0)
        return false;
    gain_ = static_cast<std::uint16_t>(kKernelScale / sum);
    return true;
}

void Resampler::restart()
{
    IFilterBank::sPhase const first = bank_->describe(0);
    // Puts the start of the earliest window on stored frame 0: a keepFrom of -5 gives an anchor of
    // 5.
    next_ = {-first.keepFrom, 0};
    tapCount_ = polyphase_ ? first.tapCount : filter_.maxTapCount();
}

int Resampler::availableFrames(int storedFrames) const
{
    if (storedFrames <= tapCount_)
        return 0;
    int const usable = std::min(storedFrames - tapCount_, kSrcMaxFramesPerCall);
    int tooMany = static_cast<int>(usable * kOneQ16 / filter_.ratio.inPerOut);
    if (tooMany == 0 || inputNeededFor_(tooMany) <= storedFrames)
        return tooMany;

    // Rarely the rounded step promises an output whose last frames have not arrived.
    int possible = 0;
    // `possible` always fits and `tooMany` never does, so the search ends when they are
    // neighbours. The middle is at least 1, as inputNeededFor_ requires.
    while (tooMany - possible > 1) {
        int const middle = possible + (tooMany - possible) / 2;
        (inputNeededFor_(middle) <= storedFrames ? possible : tooMany) = middle;
    }
    return possible;
}

std::optional<int> Resampler::process(Ringbuffer& ring, std::int16_t* output, int frames)
{
    if (frames == 0)
        return 0;
    if (frames > kSrcMaxFramesPerCall)
        return std::nullopt;

    // Rounded up to match availableFrames, so a count promised there also passes this supply
    // check.
    int const nominal = tapCount_ + static_cast<int>((frames * filter_.ratio.inPerOut + kOneQ16 - 1) / kOneQ16);
    int const needed = inputNeededFor_(frames);
    if (std::max(nominal, needed) > getFilledItemsRingbuffer(&ring) || needed > windowFrames_)
        return std::nullopt;

    peekFromRingbuffer(&ring, windows_.data(), needed);
    filterWindows_(output, frames);

    sPosition const last = advanced_(next_, frames - 1);
    IFilterBank::sPhase const lastPhase = bank_->describe(last.phase);
    // If last.anchor is 300 and keepFrom 10, 310 frames go and the anchor becomes -10, before the
    // step to the next output.
    int const released = dropFromRingbuffer(&ring, last.anchor + lastPhase.keepFrom);
    next_ = advanced_({last.anchor - released, last.phase}, 1);
    tapCount_ = lastPhase.tapCount;
    return released;
}

Resampler::sPosition Resampler::advanced_(sPosition position, int outputs) const
{
    // From phase 150 of 160, 20 outputs lead to phase 10 with the anchor one cycle further on.
    int const phase = position.phase + outputs;
    return {position.anchor + phase / filter_.ratio.phases * filter_.ratio.inputPerCycle, phase % filter_.ratio.phases};
}

/// The stored frames that the next `frames` outputs, at least one, really read.
int Resampler::inputNeededFor_(int frames) const
{
    sPosition const last = advanced_(next_, frames - 1);
    int reach = bank_->describe(last.phase).reach;
    // After a change of cycle, the previous cycle's last phase may reach further than the new
    // one's first phases; its reach is converted to the new anchor.
    if (last.anchor != next_.anchor)
        reach = std::max(reach, bank_->describe(filter_.ratio.phases - 1).reach - filter_.ratio.inputPerCycle);
    return last.anchor + reach;
}

void Resampler::filterWindows_(std::int16_t* output, int frames)
{
    std::array<std::int16_t, IFilterBank::kMaxRun> planar{};
    for (int done = 0; done < frames; done += IFilterBank::kMaxRun) {
        int const count = std::min(frames - done, IFilterBank::kMaxRun);
        // One prepared run serves all channels, so the channel loop must stay inside the run loop.
        sPosition const first = advanced_(next_, done);
        sKernelJob job{nullptr, first.anchor, bank_->prepareRun(first.phase, count), count, paddedTapCount_, gain_};
        for (int channel = 0; channel < channels_; ++channel) {
            job.input = windows_[channel];
            if (interleaved_) {
                kernel_(job, planar.data());
                copySamples(planar.data(), 1, &output[done * channels_ + channel], channels_, count);
            } else {
                kernel_(job, &output[channel * frames + done]);
            }
        }
    }
}

} // namespace velora::speechsrc
