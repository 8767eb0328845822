#include "platform/engine/EchoSuppressor.h"

#include <cmath>
#include <limits>

namespace velora::engine {
namespace {

/// The filter's uncertainty is a bound, far above the echo that it really misses; this share of it covers the time in
/// which the path is still being learned.
constexpr float kShareOfUncertainty = 0.1F;

/// How quickly a leak may grow when the room changes, and how quickly it follows a smaller share.
constexpr float kLeakRiseDbPerSecond = 10;
constexpr float kLeakFallSeconds = 0.023F;

/// A bin whose removed echo is less than this share of its error tells nothing of the leak.
constexpr float kTellingEcho = 0.01F;

/// A voice dies away more slowly than a frame; gains that fall no faster than this keep the ends of its sounds.
constexpr float kGainFallDbPerSecond = 280;

/// -34 dB: enough to bury the echo under the noise, little enough not to silence a voice that was misjudged.
constexpr float kFloor = 0.02F;

/// The mean of a bin and its neighbours: the short window of the error smears each bin into them anyway, and the mean
/// steadies the ratios.
float smoothed(float const* power, int k, int last)
{
    return (power[std::abs(k - 1)] + 2 * power[k] + power[last - std::abs(last - k - 1)]) / 4;
}

} // namespace

bool EchoSuppressor::init(sSettings const& settings)
{
    frameShift_ = settings.frameShift;
    float const frameSeconds = static_cast<float>(frameShift_) / static_cast<float>(settings.sampleRate);
    riseFactor_ = std::pow(10.0F, kLeakRiseDbPerSecond * frameSeconds / 10);
    fallRate_ = -std::expm1(-frameSeconds / kLeakFallSeconds);
    gainHold_ = std::pow(10.0F, -kGainFallDbPerSecond * frameSeconds / 20);

    if (!fft_.init(2 * frameShift_))
        return false;
    int const bins = fft_.bins();
    if (!leaks_.allocate(bins) || !gains_.allocate(bins) || !filter_.allocate(bins) || !window_.allocate(fft_.size()) ||
        !spectrum_.allocate(bins) || !block_.allocate(fft_.size()))
        return false;
    std::fill_n(leaks_.data(), bins, 1.0F);
    std::fill_n(gains_.data(), bins, 1.0F);
    std::fill_n(filter_.data(), bins, Complex(1));
    return true;
}

void EchoSuppressor::learn(EchoPathFilter const& filter)
{
    Complex const* const error = filter.error();
    for (int k = 0; k < fft_.bins(); ++k)
        block_[k] = std::norm(error[k]);

    int const last = fft_.bins() - 1;
    for (int k = 0; k <= last; ++k) {
        // One step of the samples keeps silence from dividing by zero.
        float const errorPower = smoothed(block_.data(), k, last) + 1;
        float const removed = smoothed(filter.removedEcho(), k, last) + 1;

        float& leak = leaks_[k];
        float const share = errorPower / removed;
        float const missed = kShareOfUncertainty * smoothed(filter.missedEcho(), k, last);
        // A leak grows only as far as the filter admits to having lost the path: the rest of a larger share is the
        // user, whose voice over a steady prompt would otherwise raise the leak until it is suppressed.
        if (removed > kTellingEcho * errorPower) {
            if (share < leak)
                leak += fallRate_ * (share - leak);
            else if (missed > leak * removed)
                leak = std::min({leak * riseFactor_, missed / removed, 1.0F});
        }

        // Where the error follows the removed echo, that share of it is echo however sure the filter is.
        float const echo = leak * removed + missed;
        float const unexplained = std::max(1 - echo / errorPower, gainHold_ * gains_[k]);
        gains_[k] = std::max(kFloor, std::min(unexplained, 1 - filter.wrongEcho()[k]));
    }
    makeFilter_();
}

void EchoSuppressor::makeFilter_()
{
    int const size = fft_.size();
    int const half = size / 2;

    // The cepstrum of the log gains, folded onto positive times, is that of the minimum-phase filter.
    for (int k = 0; k < fft_.bins(); ++k)
        spectrum_[k] = std::log(gains_[k]);
    fft_.inverse(spectrum_.data(), block_.data());
    for (int n = 1; n < half; ++n)
        block_[n] *= 2;
    std::fill(block_.data() + half + 1, block_.data() + size, 0.0F);
    fft_.forward(block_.data(), spectrum_.data());
    for (int k = 0; k < fft_.bins(); ++k)
        spectrum_[k] = std::exp(spectrum_[k]);

    // Overlap-save convolves without wrapping around with as many taps as the window holds past samples, and one.
    fft_.inverse(spectrum_.data(), block_.data());
    std::fill(block_.data() + size - frameShift_ + 1, block_.data() + size, 0.0F);
    fft_.forward(block_.data(), filter_.data());
}

void EchoSuppressor::apply(short* frame)
{
    int const size = fft_.size();
    float* const newest = std::copy(window_.data() + frameShift_, window_.data() + size, window_.data());
    std::copy_n(frame, frameShift_, newest);

    fft_.forward(window_.data(), spectrum_.data());
    for (int k = 0; k < fft_.bins(); ++k)
        spectrum_[k] = multiply(spectrum_[k], filter_[k]);
    fft_.inverse(spectrum_.data(), block_.data());
    std::transform(block_.data() + size - frameShift_, block_.data() + size, frame, toSample);
}

void EchoSuppressor::forgetAudio()
{
    window_.zero();
}

} // namespace velora::engine
