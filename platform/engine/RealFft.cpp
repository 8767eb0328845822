#include "platform/engine/RealFft.h"

#include <cstring>

namespace velora::engine {
namespace {

/// Four lanes, which the compiler keeps in one vector register where the machine has them and in four floats
/// otherwise. Each lane is worked out as a single float would be, so the results do not depend on which.
using Lanes = float __attribute__((vector_size(16)));
constexpr int kLanes = 4;

Lanes load(float const* from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

void store(float* to, Lanes lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

Lanes same(float value)
{
    return Lanes{value, value, value, value};
}

Lanes reversed(Lanes lanes)
{
    return __builtin_shufflevector(lanes, lanes, 3, 2, 1, 0);
}

/// Four complex numbers that lie as std::complex keeps them, real and imaginary parts in turn.
struct sFour
{
    Lanes real;
    Lanes imag;
};

sFour loadComplex(float const* from)
{
    Lanes const low = load(from);
    Lanes const high = load(from + kLanes);
    return {__builtin_shufflevector(low, high, 0, 2, 4, 6), __builtin_shufflevector(low, high, 1, 3, 5, 7)};
}

void storeComplex(float* to, Lanes real, Lanes imag)
{
    store(to, __builtin_shufflevector(real, imag, 0, 4, 1, 5));
    store(to + kLanes, __builtin_shufflevector(real, imag, 2, 6, 3, 7));
}

/// Rows become columns.
void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d)
{
    Lanes const ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    Lanes const ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    Lanes const cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    Lanes const cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

/// Lanes of numbers from `at` on, or one.
template <class Number>
struct sAccess;

template <>
struct sAccess<float>
{
    static float get(float const* from) { return *from; }
    static void put(float* to, float value) { *to = value; }
};

template <>
struct sAccess<Lanes>
{
    static Lanes get(float const* from) { return load(from); }
    static void put(float* to, Lanes value) { store(to, value); }
};

/// One butterfly: the upper element is turned by its twiddle, as multiply() turns it, and added to and taken from the
/// lower one. `Number` is a float, or lanes of them. Left out of line, lanes pass through memory.
template <class Number>
[[gnu::always_inline]] inline void butterfly(Number& lowerReal, Number& lowerImag, Number& upperReal, Number& upperImag,
                                             Number twiddleReal, Number twiddleImag)
{
    Number const turnedReal = upperReal * twiddleReal - upperImag * twiddleImag;
    Number const turnedImag = upperReal * twiddleImag + upperImag * twiddleReal;
    upperReal = lowerReal - turnedReal;
    upperImag = lowerImag - turnedImag;
    lowerReal = lowerReal + turnedReal;
    lowerImag = lowerImag + turnedImag;
}

/// Twiddles from `index` on.
template <class Number>
struct sTwiddle
{
    sTwiddle(Number real_, Number imag_) : real(real_), imag(imag_) {}
    sTwiddle(float const* reals, float const* imags, int index)
        : real(sAccess<Number>::get(reals + index)), imag(sAccess<Number>::get(imags + index))
    {}
    Number real;
    Number imag;
};

/// The numbers that the passes of butterflies turn, and the twiddles that they take: the pass over pairs n apart
/// takes n of them, from n - 1 on.
struct sPasses
{
    float* real;
    float* imag;
    float const* twiddleReal;
    float const* twiddleImag;

    /// Those of the pass over pairs `span` apart, from its `k`th on.
    template <class Number>
    sTwiddle<Number> twiddles(int span, int k) const
    {
        return {twiddleReal, twiddleImag, span - 1 + k};
    }
};

/// Four numbers, each `span` after the one before.
template <class Number>
struct sQuad
{
    sQuad(Number real0_, Number imag0_, Number real1_, Number imag1_, Number real2_, Number imag2_, Number real3_,
          Number imag3_)
        : real0(real0_),
          imag0(imag0_),
          real1(real1_),
          imag1(imag1_),
          real2(real2_),
          imag2(imag2_),
          real3(real3_),
          imag3(imag3_)
    {}
    sQuad(float const* real, float const* imag, int span)
        : sQuad(sAccess<Number>::get(real), sAccess<Number>::get(imag), sAccess<Number>::get(real + span),
                sAccess<Number>::get(imag + span), sAccess<Number>::get(real + 2 * span),
                sAccess<Number>::get(imag + 2 * span), sAccess<Number>::get(real + 3 * span),
                sAccess<Number>::get(imag + 3 * span))
    {}

    void store(float* real, float* imag, int span) const
    {
        using Access = sAccess<Number>;
        Access::put(real, real0);
        Access::put(imag, imag0);
        Access::put(real + span, real1);
        Access::put(imag + span, imag1);
        Access::put(real + 2 * span, real2);
        Access::put(imag + 2 * span, imag2);
        Access::put(real + 3 * span, real3);
        Access::put(imag + 3 * span, imag3);
    }

    /// Through the passes over pairs `span` and twice `span` apart, at once, so that each number is loaded and stored
    /// once for both. The butterflies are those of the two passes one after the other, so the result is theirs to the
    /// bit.
    [[gnu::always_inline]] void turn(sTwiddle<Number> const& first, sTwiddle<Number> const& lower,
                                     sTwiddle<Number> const& upper)
    {
        butterfly(real0, imag0, real1, imag1, first.real, first.imag);
        butterfly(real2, imag2, real3, imag3, first.real, first.imag);
        butterfly(real0, imag0, real2, imag2, lower.real, lower.imag);
        butterfly(real1, imag1, real3, imag3, upper.real, upper.imag);
    }

    Number real0, imag0, real1, imag1, real2, imag2, real3, imag3;
};

/// The passes over pairs `span` and twice `span` apart, on the numbers from `at` on.
template <class Number>
void twoPasses(sPasses const& passes, int at, int span, int k)
{
    sQuad<Number> quad(passes.real + at, passes.imag + at, span);
    quad.turn(passes.twiddles<Number>(span, k), passes.twiddles<Number>(2 * span, k),
              passes.twiddles<Number>(2 * span, k + span));
    quad.store(passes.real + at, passes.imag + at, span);
}

/// The pass over pairs `span` apart alone.
template <class Number>
void onePass(sPasses const& passes, int at, int span, int k)
{
    using Access = sAccess<Number>;
    float* const real = passes.real + at;
    float* const imag = passes.imag + at;
    Number lowerReal = Access::get(real);
    Number lowerImag = Access::get(imag);
    Number upperReal = Access::get(real + span);
    Number upperImag = Access::get(imag + span);
    auto const twiddle = passes.twiddles<Number>(span, k);
    butterfly(lowerReal, lowerImag, upperReal, upperImag, twiddle.real, twiddle.imag);
    Access::put(real, lowerReal);
    Access::put(imag, lowerImag);
    Access::put(real + span, upperReal);
    Access::put(imag + span, upperImag);
}

} // namespace

bool RealFft::init(int minimumSize)
{
    half_ = 1;
    while (size() < minimumSize)
        half_ *= 2;
    if (!twiddles_.allocate(bins()) || !passTwiddles_.allocate(half_) || !reversed_.allocate(half_) ||
        !work_.allocate(half_) || !unpacked_.allocate(half_))
        return false;

    constexpr double kPi = 3.14159265358979323846;
    for (int k = 0; k < bins(); ++k) {
        Complex const twiddle(std::polar(1.0, -kPi * k / half_));
        twiddles_.real[k] = twiddle.real();
        twiddles_.imag[k] = twiddle.imag();
    }
    // The pass over pairs `span` apart takes every (half_ / span)th twiddle.
    for (int span = 1; span < half_; span *= 2) {
        for (int k = 0; k < span; ++k) {
            passTwiddles_.real[span - 1 + k] = twiddles_.real[k * (half_ / span)];
            passTwiddles_.imag[span - 1 + k] = twiddles_.imag[k * (half_ / span)];
        }
    }
    for (int n = 1; n < half_; ++n)
        reversed_[n] = reversed_[n / 2] / 2 + (n % 2) * (half_ / 2);
    return true;
}

void RealFft::forward(float const* samples, Complex* spectrum)
{
    gather_(samples, samples + 1, 2);

    // Each bin takes the even samples' spectrum and the odd ones', which `work_` holds as a number and the conjugate
    // of its mirror image.
    float const* const real = work_.real.data();
    float const* const imag = work_.imag.data();
    auto* const out = reinterpret_cast<float*>(spectrum);
    auto const bin = [&](auto binReal, auto binImag, auto mirrorReal, auto mirrorImag, int k) {
        using Number = decltype(binReal);
        sTwiddle<Number> const twiddle(twiddles_.real.data(), twiddles_.imag.data(), k);
        Number const differenceReal = binReal - mirrorReal;
        Number const differenceImag = binImag - mirrorImag;
        Number const oddReal = differenceReal * twiddle.real - differenceImag * twiddle.imag;
        Number const oddImag = differenceReal * twiddle.imag + differenceImag * twiddle.real;
        return std::pair{0.5F * (binReal + mirrorReal + oddImag), 0.5F * (binImag + mirrorImag - oddReal)};
    };
    auto const scalar = [&](int k) {
        int const at = k % half_;
        int const mirror = (half_ - k) % half_;
        auto const [binReal, binImag] = bin(real[at], imag[at], real[mirror], -imag[mirror], k);
        spectrum[k] = {binReal, binImag};
    };
    scalar(0);
    int k = 1;
    for (; k + kLanes <= half_; k += kLanes) {
        int const mirror = half_ - k - (kLanes - 1);
        auto const [binReal, binImag] =
            bin(load(real + k), load(imag + k), reversed(load(real + mirror)), -reversed(load(imag + mirror)), k);
        storeComplex(out + 2 * k, binReal, binImag);
    }
    for (; k <= half_; ++k)
        scalar(k);
}

void RealFft::inverse(Complex const* spectrum, float* samples)
{
    // Conjugating before and after makes the forward butterflies run backwards.
    float* const real = unpacked_.real.data();
    float* const imag = unpacked_.imag.data();
    auto const* const in = reinterpret_cast<float const*>(spectrum);
    auto const unpack = [&](auto binReal, auto binImag, auto mirrorReal, auto mirrorImag, int k) {
        using Number = decltype(binReal);
        sTwiddle<Number> const twiddle(twiddles_.real.data(), twiddles_.imag.data(), k);
        Number const conjugateImag = -twiddle.imag;
        Number const differenceReal = binReal - mirrorReal;
        Number const differenceImag = binImag - mirrorImag;
        Number const oddReal = differenceReal * twiddle.real - differenceImag * conjugateImag;
        Number const oddImag = differenceReal * conjugateImag + differenceImag * twiddle.real;
        return std::pair{binReal + mirrorReal - oddImag, -(binImag + mirrorImag + oddReal)};
    };
    int k = 0;
    for (; k + kLanes <= half_; k += kLanes) {
        sFour const bins = loadComplex(in + 2 * k);
        sFour const mirrors = loadComplex(in + 2 * (half_ - k - (kLanes - 1)));
        auto const [sumReal, sumImag] =
            unpack(bins.real, bins.imag, reversed(mirrors.real), -reversed(mirrors.imag), k);
        store(real + k, sumReal);
        store(imag + k, sumImag);
    }
    for (; k < half_; ++k) {
        auto const [sumReal, sumImag] =
            unpack(spectrum[k].real(), spectrum[k].imag(), spectrum[half_ - k].real(), -spectrum[half_ - k].imag(), k);
        real[k] = sumReal;
        imag[k] = sumImag;
    }
    gather_(real, imag, 1);

    float const scale = 1 / static_cast<float>(size());
    int n = 0;
    for (; n + kLanes <= half_; n += kLanes)
        storeComplex(samples + 2 * n, same(scale) * load(&work_.real[n]), same(-scale) * load(&work_.imag[n]));
    for (; n < half_; ++n) {
        samples[2 * n] = scale * work_.real[n];
        samples[2 * n + 1] = -scale * work_.imag[n];
    }
}

void RealFft::gather_(float const* fromReal, float const* fromImag, int stride)
{
    int const groups = half_ / 4;
    if (groups < kLanes) {
        for (int n = 0; n < half_; ++n) {
            work_.real[n] = fromReal[stride * reversed_[n]];
            work_.imag[n] = fromImag[stride * reversed_[n]];
        }
        transformWork_(1);
        return;
    }
    // Lanes of four groups of four numbers, each group through the first two passes, which turn it in itself. Every
    // lane takes the same twiddles.
    auto const everywhere = [this](int index) {
        return sTwiddle<Lanes>{same(passTwiddles_.real[index]), same(passTwiddles_.imag[index])};
    };
    sTwiddle<Lanes> const first = everywhere(0);
    sTwiddle<Lanes> const lower = everywhere(1);
    sTwiddle<Lanes> const upper = everywhere(2);
    for (int group = 0; group < groups; group += kLanes) {
        int const* const from = &reversed_[4 * group];
        // Lane j holds its group's n-th number, which comes from `from[4 * j + n]`.
        auto const lanes = [&](float const* source, int n) {
            return Lanes{source[stride * from[n]], source[stride * from[4 + n]], source[stride * from[8 + n]],
                         source[stride * from[12 + n]]};
        };
        sQuad<Lanes> quad(lanes(fromReal, 0), lanes(fromImag, 0), lanes(fromReal, 1), lanes(fromImag, 1),
                          lanes(fromReal, 2), lanes(fromImag, 2), lanes(fromReal, 3), lanes(fromImag, 3));
        quad.turn(first, lower, upper);
        // Now lane j of each holds the n-th group's j-th number.
        transpose(quad.real0, quad.real1, quad.real2, quad.real3);
        transpose(quad.imag0, quad.imag1, quad.imag2, quad.imag3);
        quad.store(&work_.real[4 * group], &work_.imag[4 * group], 4);
    }
    transformWork_(4);
}

void RealFft::transformWork_(int span)
{
    sPasses const passes{work_.real.data(), work_.imag.data(), passTwiddles_.real.data(), passTwiddles_.imag.data()};
    // Two passes at a time, in lanes of the butterflies that lie side by side where the span allows it.
    for (; 4 * span <= half_; span *= 4) {
        for (int group = 0; group < half_; group += 4 * span) {
            int k = 0;
            for (; k + kLanes <= span; k += kLanes)
                twoPasses<Lanes>(passes, group + k, span, k);
            for (; k < span; ++k)
                twoPasses<float>(passes, group + k, span, k);
        }
    }
    if (span < half_) {
        int k = 0;
        for (; k + kLanes <= span; k += kLanes)
            onePass<Lanes>(passes, k, span, k);
        for (; k < span; ++k)
            onePass<float>(passes, k, span, k);
    }
}

} // namespace velora::engine
