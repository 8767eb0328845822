// The compiler designs the filters, Kaiser-windowed sincs, so they are the same for every target and cost nothing at
// run time. Compilers evaluate slowly and limit the number of statements, so the work per entry is kept small.
#include "speechsrc/FilterTables.h"

namespace velora::speechsrc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kOneQ14 = 1 << 14;

/// I0(β √(1 − x²)) for x from 0 to 1, as a series that is exact far below one Q14 step up to β = 8.
constexpr double kaiser(double beta, double x)
{
    constexpr int kTerms = 16;
    double const quarterSquare = beta * beta * (1 - x * x) / 4;
    double sum = 1;
    for (int k = kTerms; k > 0; --k)
        sum = 1 + sum * quarterSquare / (k * k);
    return sum;
}

template <int Nz>
constexpr SrcFilterTable<Nz> designTable(std::int16_t cutOffQ14, double beta, std::int16_t reserved)
{
    constexpr int kCount = kSrcTableL * Nz;

    // The sine comes from turning a vector by `step` per entry, an angle so small that two terms of each series do.
    double const step = kPi * cutOffQ14 / kOneQ14 / kSrcTableL;
    double const stepSine = step - step * step * step / 6;
    double const stepVersine = step * step / 2 - step * step * step * step / 24;
    double sine = 0;
    double cosine = 1;

    // The window is so smooth that straight lines between knots stay within a hundredth of a Q14 step.
    constexpr int kKnotDistance = 16;
    double const scale = kOneQ14 / kaiser(beta, 0);
    double window = kOneQ14;

    SrcFilterTable<Nz> table{kSrcTableL, Nz, cutOffQ14, reserved, kOneQ14};
    std::int16_t* const coefficients = &table[kSrcTableHeaderSize];
    for (int knot = kKnotDistance, k = 1; knot <= kCount; knot += kKnotDistance) {
        double const slope = (scale * kaiser(beta, static_cast<double>(knot) / kCount) - window) / kKnotDistance;
        for (; k <= knot && k < kCount; ++k) {
            double const previousSine = sine;
            sine += cosine * stepSine - sine * stepVersine;
            cosine -= previousSine * stepSine + cosine * stepVersine;
            window += slope;
            double const value = window * sine / (step * k);
            coefficients[k] = static_cast<std::int16_t>(value < 0 ? value - 0.5 : value + 0.5);
        }
    }
    return table;
}

} // namespace

std::int16_t const* builtInTable(eSrcFilterScope scope)
{
    switch (scope) {
    case SRC_SCOPE_RECOGNITION:
        return pi16SrcFilterRecognition2Q14.data();
    case SRC_SCOPE_AUDIBILITY:
        return pi16SrcFilterAudibility2Q14.data();
    case SRC_SCOPE_TELEPHONY_NARROWBAND:
        return pi16SrcFilterTelephonyNarrowband2Q14.data();
    case SRC_SCOPE_TELEPHONY_WIDEBAND:
        return pi16SrcFilterTelephonyWideband2Q14.data();
    case SRC_SCOPE_TELEPHONY_SUPERWIDEBAND:
        return pi16SrcFilterTelephonySuperWideband2Q14.data();
    case SRC_SCOPE_TELEPHONY_AUDIBILITY:
        return pi16SrcFilterTelephonyAudibility2Q14.data();
    default:
        return nullptr;
    }
}

} // namespace velora::speechsrc

using velora::speechsrc::designTable;

// A longer filter can afford a higher β, which buys stop-band attenuation with a wider transition.
constexpr SrcFilterTable<5> pi16SrcFilterRecognition2Q14 = designTable<5>(13926, 5, 4);
constexpr SrcFilterTable<11> pi16SrcFilterAudibility2Q14 = designTable<11>(13619, 8, 5);
constexpr SrcFilterTable<6> pi16SrcFilterTelephonyNarrowband2Q14 = designTable<6>(14561, 5, 4);
constexpr SrcFilterTable<7> pi16SrcFilterTelephonyWideband2Q14 = designTable<7>(14704, 6, 5);
constexpr SrcFilterTable<6> pi16SrcFilterTelephonySuperWideband2Q14 = designTable<6>(14438, 5, 4);
constexpr SrcFilterTable<9> pi16SrcFilterTelephonyAudibility2Q14 = designTable<9>(14336, 7, 7);
