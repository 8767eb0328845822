#include "platform/engine/RealFft.h"

namespace velora::engine {

bool RealFft::init(int minimumSize)
{
    half_ = 1;
    while (size() < minimumSize)
        half_ *= 2;
    if (!twiddles_.allocate(bins()) || !reversed_.allocate(half_) || !work_.allocate(half_))
        return false;

    constexpr double kPi = 3.14159265358979323846;
    for (int k = 0; k < bins(); ++k)
        twiddles_[k] = Complex(std::polar(1.0, -kPi * k / half_));
    for (int n = 1; n < half_; ++n)
        reversed_[n] = reversed_[n / 2] / 2 + (n % 2) * (half_ / 2);
    return true;
}

void RealFft::forward(float const* samples, Complex* spectrum)
{
    for (int n = 0; n < half_; ++n, samples += 2)
        work_[reversed_[n]] = {samples[0], samples[1]};
    transformWork_();

    int const wrap = half_ - 1;
    for (int k = 0; k < bins(); ++k) {
        Complex const bin = work_[k & wrap];
        Complex const mirror = std::conj(work_[(half_ - k) & wrap]);
        Complex const odd = multiply(bin - mirror, twiddles_[k]);
        spectrum[k] = 0.5F * (bin + mirror + Complex(odd.imag(), -odd.real()));
    }
}

void RealFft::inverse(Complex const* spectrum, float* samples)
{
    // Conjugating before and after makes the forward butterflies run backwards.
    for (int k = 0; k < half_; ++k) {
        Complex const mirror = std::conj(spectrum[half_ - k]);
        Complex const odd = multiply(spectrum[k] - mirror, std::conj(twiddles_[k]));
        work_[reversed_[k]] = std::conj(spectrum[k] + mirror + Complex(-odd.imag(), odd.real()));
    }
    transformWork_();

    float const scale = 1 / static_cast<float>(size());
    for (int n = 0; n < half_; ++n, samples += 2) {
        samples[0] = scale * work_[n].real();
        samples[1] = -scale * work_[n].imag();
    }
}

void RealFft::transformWork_()
{
    for (int span = 1; span < half_; span *= 2) {
        int const stride = half_ / span;
        for (int k = 0; k < span; ++k) {
            Complex const twiddle = twiddles_[k * stride];
            for (int n = k; n < half_; n += 2 * span) {
                Complex const turned = multiply(work_[n + span], twiddle);
                work_[n + span] = work_[n] - turned;
                work_[n] += turned;
            }
        }
    }
}

} // namespace velora::engine
