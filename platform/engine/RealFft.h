#pragma once

#include "platform/engine/Buffer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace velora::engine {

using Complex = std::complex<float>;

/// a × b without the care for infinities that makes the operator slow.
inline Complex multiply(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

/// A sample that a transform gives back, rounded and clipped to 16 bits.
inline short toSample(float value)
{
    using Limits = std::numeric_limits<short>;
    return static_cast<short>(std::lrint(std::clamp<float>(value, Limits::min(), Limits::max())));
}

/// The sum of the squares of `count` samples, added to `from`.
inline float energyOf(short const* samples, int count, float from = 0)
{
    for (int n = 0; n < count; ++n)
        from += static_cast<float>(samples[n]) * static_cast<float>(samples[n]);
    return from;
}

/// The Fourier transform between `size()` real samples and their `bins()` frequencies. SpeexDSP keeps its own private.
class RealFft
{
public:
    /// Takes the first power of two from `minimumSize` on; false when there is no memory.
    [[nodiscard]] bool init(int minimumSize);

    int size() const { return 2 * half_; }
    int bins() const { return half_ + 1; }

    /// `inverse` undoes `forward`, scale included.
    void forward(float const* samples, Complex* spectrum);
    void inverse(Complex const* spectrum, float* samples);

private:
    void transformWork_();

    int half_ = 0;
    Buffer<Complex> twiddles_; ///< exp(-2πik / size) for each bin
    Buffer<int> reversed_;     ///< each index of `work_` with its bits reversed
    Buffer<Complex> work_;     ///< even samples as real parts, odd ones as imaginary parts
};

} // namespace velora::engine
