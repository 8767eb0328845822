#include "platform/engine/EchoSuppressor.h"

#include <cmath>

namespace velora::engine {
namespace {

/// -34 dB: enough to bury the echo under the noise, little enough not to silence a voice that was misjudged.
constexpr float kFloor = 0.02F;

} // namespace

bool EchoSuppressor::init(sSettings const& settings)
{
    frameShift_ = settings.frameShift;
    if (!fft_.init(2 * frameShift_))
        return false;
    int const bins = fft_.bins();
    if (!gains_.allocate(bins) || !filter_.allocate(bins) || !window_.allocate(fft_.size()) ||
        !spectrum_.allocate(bins) || !block_.allocate(fft_.size()))
        return false;
    std::fill_n(gains_.data(), bins, 1.0F);
    std::fill_n(filter_.data(), bins, Complex(1));
    return true;
}

void EchoSuppressor::learn(float const* wrongEcho)
{
    for (int k = 0; k < fft_.bins(); ++k)
        gains_[k] = std::max(kFloor, 1 - wrongEcho[k]);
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
