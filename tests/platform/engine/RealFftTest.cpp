/*
 * Holds engine::RealFft to two references, using noise that repeats from run to run. The first
 * test compares the forward transform with the defining sum, evaluated in double, then sends the
 * spectrum back through the inverse to recover the samples, both within a tolerance. The second
 * allows none: it compares bytes with PlainFft, a scalar transform that packs the real samples
 * into half as many complex numbers.
 */
#include "platform/engine/RealFft.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace velora::test {
namespace {

using engine::Complex;

std::vector<float> noise(int size)
{
    // The size is the seed, so equal sizes give equal samples and a failure repeats.
    std::mt19937 random(size);
    std::uniform_real_distribution<float> sample(-32768, 32767);
    std::vector<float> samples(size);
    for (float& value : samples)
        value = sample(random);
    return samples;
}

/// The plainest radix-2 transform, one butterfly at a time, pass after pass: the rounding that the engine's figures
/// were measured with.
class PlainFft
{
public:
    // `size` must be a power of two, at least 2: the bit reversal and the index mask in `forward`
    // rest on it.
    explicit PlainFft(int size) : half_(size / 2), twiddles_(half_ + 1), reversed_(half_), work_(half_)
    {
        for (int k = 0; k <= half_; ++k)
            twiddles_[k] = Complex(std::polar(1.0, -M_PI * k / half_));
        // Reverses the bits of n from the entry for n / 2, so the entries must be filled upwards.
        // With half_ = 8, entry 1 is 4, entry 3 is 4 / 2 + 4 = 6, and entry 6 is 6 / 2 = 3.
        for (int n = 1; n < half_; ++n)
            reversed_[n] = reversed_[n / 2] / 2 + (n % 2) * (half_ / 2);
    }

    std::vector<Complex> forward(std::vector<float> const& samples)
    {
        for (int n = 0; n < half_; ++n)
            work_[reversed_[n]] = {samples[2 * n], samples[2 * n + 1]};
        transform_();
        std::vector<Complex> spectrum(half_ + 1);
        // The mask takes index half_ back to 0, so the first and the last bin are both made from
        // work_[0].
        int const wrap = half_ - 1;
        for (int k = 0; k <= half_; ++k) {
            Complex const bin = work_[k & wrap];
            Complex const mirror = std::conj(work_[(half_ - k) & wrap]);
            // bin + mirror is twice the spectrum of the even samples, bin - mirror 2i times that
            // of the odd ones. For two samples a and b, work_[0] is a + bi, and the bins come out
            // as a + b and a - b.
            Complex const odd = engine::multiply(bin - mirror, twiddles_[k]);
            spectrum[k] = 0.5F * (bin + mirror + Complex(odd.imag(), -odd.real()));
        }
        return spectrum;
    }

    std::vector<float> inverse(std::vector<Complex> const& spectrum)
    {
        for (int k = 0; k < half_; ++k) {
            Complex const mirror = std::conj(spectrum[half_ - k]);
            Complex const odd = engine::multiply(spectrum[k] - mirror, std::conj(twiddles_[k]));
            // Conjugating before and after makes the forward passes an inverse transform; the
            // second conjugation is the minus sign on the odd samples below.
            work_[reversed_[k]] = std::conj(spectrum[k] + mirror + Complex(-odd.imag(), odd.real()));
        }
        transform_();
        // 1 / half_ normalises the half-size transform, and the further half makes up for the sums
        // above, which `forward` would have halved.
        float const scale = 1 / static_cast<float>(2 * half_);
        std::vector<float> samples(2 * half_);
        for (int n = 0; n < half_; ++n) {
            samples[2 * n] = scale * work_[n].real();
            samples[2 * n + 1] = -scale * work_[n].imag();
        }
        return samples;
    }

private:
    // Works in place on work_, which must have been filled through reversed_; the result is then
    // in natural order.
    void transform_()
    {
        for (int span = 1; span < half_; span *= 2) {
            for (int k = 0; k < span; ++k) {
                Complex const twiddle = twiddles_[k * (half_ / span)];
                for (int n = k; n < half_; n += 2 * span) {
                    Complex const turned = engine::multiply(work_[n + span], twiddle);
                    // Written before work_[n], whose old value it still needs.
                    work_[n + span] = work_[n] - turned;
                    work_[n] += turned;
                }
            }
        }
    }

    // Declared first because the initialisers of the other members read it.
    int half_;
    std::vector<Complex> twiddles_;
    std::vector<int> reversed_;
    std::vector<Complex> work_;
};

// The sizes take every way through the passes: too few numbers for lanes, an even and an odd count of passes after the
// first two, and the largest that the settings allow.
TEST(RealFft, ForwardIsTheDiscreteTransformAndInverseUndoesIt)
{
    struct sCase
    {
        int minimumSize;
        int size;
    };
    for (sCase const& test : {sCase{2, 2}, sCase{3, 4}, sCase{16, 16}, sCase{32, 32}, sCase{256, 256}, sCase{300, 512},
                              sCase{4096, 4096}}) {
        engine::RealFft fft;
        ASSERT_TRUE(fft.init(test.minimumSize));
        ASSERT_EQ(fft.size(), test.size);
        ASSERT_EQ(fft.bins(), test.size / 2 + 1);

        std::vector<float> const samples = noise(test.size);
        std::vector<Complex> spectrum(fft.bins());
        fft.forward(samples.data(), spectrum.data());
        double worstBin = 0;
        for (int k = 0; k < fft.bins(); ++k) {
            std::complex<double> expected;
            for (int n = 0; n < test.size; ++n)
                expected += static_cast<double>(samples[n]) * std::polar(1.0, -2 * M_PI * k * n / test.size);
            worstBin = std::max(worstBin, std::abs(std::complex<double>(spectrum[k]) - expected));
        }
        // A bin sums `size` samples of up to 32768 each, so the tolerance grows with the size:
        // about 0.66 for 2 samples, 1342 for 4096.
        EXPECT_LT(worstBin, 1e-5 * 32768 * test.size) << test.size;

        std::vector<float> back(test.size);
        fft.inverse(spectrum.data(), back.data());
        double worstSample = 0;
        for (int n = 0; n < test.size; ++n)
            worstSample = std::max(worstSample, std::abs(static_cast<double>(back[n] - samples[n])));
        EXPECT_LT(worstSample, 0.05) << test.size;
    }
}

// Lanes and passes taken two at a time change the order of the work, never a sum, so both directions round as the
// plain transform does.
TEST(RealFft, RoundsAsThePlainTransformToTheBit)
{
    for (int size : {4, 32, 64, 512, 2048}) {
        engine::RealFft fft;
        ASSERT_TRUE(fft.init(size));
        PlainFft plain(size);

        std::vector<float> const samples = noise(size);
        std::vector<Complex> spectrum(fft.bins());
        fft.forward(samples.data(), spectrum.data());
        std::vector<Complex> const expected = plain.forward(samples);
        EXPECT_EQ(std::memcmp(spectrum.data(), expected.data(), expected.size() * sizeof(Complex)), 0) << size;

        // A spectrum of its own, not one that a real signal has.
        std::vector<float> const parts = noise(2 * fft.bins());
        std::vector<Complex> any(fft.bins());
        for (int k = 0; k < fft.bins(); ++k)
            any[k] = {parts[2 * k], parts[2 * k + 1]};
        std::vector<float> back(size);
        fft.inverse(any.data(), back.data());
        std::vector<float> const expectedBack = plain.inverse(any);
        EXPECT_EQ(std::memcmp(back.data(), expectedBack.data(), back.size() * sizeof(float)), 0) << size;
    }
}

} // namespace
} // namespace velora::test
