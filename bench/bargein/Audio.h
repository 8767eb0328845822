// Mono 16-bit sound in memory, and what the barge-in benchmark does with it.
#pragma once

#include "bench/WavFiles.h"

namespace velora::bench {

/// The same sound at another rate, as long as it lasts (the filter's delay is taken out).
sSound resample(sSound const& sound, int rate);

/// `samples` × `gain`, clipped.
Samples scaled(Samples samples, double gain);

/// The level of the part from `from` to `to` seconds (to the end when `to` is negative), in dB of full scale.
double levelDb(sSound const& sound, double from = 0, double to = -1);

/// The level of the 20 ms frames that are within 40 dB of the loudest: how loud the speech is, without its pauses.
double activeLevelDb(sSound const& sound);

/// How many seconds `late` lags behind `early`, which holds the same sound among others: the best match of their
/// levels over 10 ms, within two seconds either way.
double lagOf(sSound const& late, sSound const& early);

/// `sound` moved earlier by `seconds` (later when negative), as long as it was.
sSound shifted(sSound const& sound, double seconds);

} // namespace velora::bench
