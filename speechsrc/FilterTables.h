// The built-in filters. Each is the right half of a low-pass impulse response in Q14, from its centre on, with L
// entries per sample period of the lower rate over Nz periods.
#pragma once

#include "speechsrc/SpeechSrc.h"

#include <array>

/// The header before the coefficients: L, Nz, the cut-off as a Q14 share of the lower Nyquist frequency, and a
/// reserved value.
constexpr int kSrcTableHeaderSize = 4;
constexpr int kSrcTableL = 4096;

template <int Nz>
using SrcFilterTable = std::array<std::int16_t, kSrcTableHeaderSize + kSrcTableL * Nz>;

extern "C" {
extern SrcFilterTable<5> const pi16SrcFilterRecognition2Q14;
extern SrcFilterTable<11> const pi16SrcFilterAudibility2Q14;
extern SrcFilterTable<6> const pi16SrcFilterTelephonyNarrowband2Q14;
extern SrcFilterTable<7> const pi16SrcFilterTelephonyWideband2Q14;
extern SrcFilterTable<6> const pi16SrcFilterTelephonySuperWideband2Q14;
extern SrcFilterTable<9> const pi16SrcFilterTelephonyAudibility2Q14;
}

namespace velora::speechsrc {

/// The start of the scope's table, or null when it has none.
std::int16_t const* builtInTable(eSrcFilterScope scope);

} // namespace velora::speechsrc
