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
///
/// A radix-2 transform whose butterflies run in lanes of four, side by side; each rounds as it would alone.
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
    /// Numbers that are complex, their real parts apart from their imaginary ones, so that they load into whole
    /// vectors.
    struct sSplit
    {
        [[nodiscard]] bool allocate(int count) { return real.allocate(count) && imag.allocate(count); }
        Buffer<float> real;
        Buffer<float> imag;
    };

    /// Takes `from`'s numbers into `work_` in the order of their indices' reversed bits, through the first two passes
    /// of butterflies; `from` lies `stride` floats from one number to the next.
    void gather_(float const* fromReal, float const* fromImag, int stride);
    /// The passes from the one over pairs `span` apart on.
    void transformWork_(int span);

    int half_ = 0;
    sSplit twiddles_;      ///< exp(-2πik / size) for each bin
    sSplit passTwiddles_;  ///< those that each pass of butterflies takes, the pass over pairs n apart from n - 1 on
    Buffer<int> reversed_; ///< each index of `work_` with its bits reversed
    sSplit work_;          ///< even samples as real parts, odd ones as imaginary parts
    sSplit unpacked_;      ///< what the inverse transforms, before its bits are reversed
};

} // namespace velora::engine
