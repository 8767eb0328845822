// Test signals, and measurements of what became of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velora::test {

using Samples = std::vector<short>;

/// first, first + 1, ..., wrapping at 16 bits: a lost, repeated or misplaced sample shows.
Samples numbered(std::size_t count, int first = 0);

Samples sine(double frequency, int rate, std::size_t count, double amplitude);

/// White, uniform within ±amplitude, and the same for the same seed on every machine.
Samples noise(std::size_t count, int amplitude, unsigned int seed = 1);

/// `text` spoken by espeak-ng, mono at `rate`.
Samples speech(std::string const& text, int rate);

/// Up to `count` samples from `first` on.
Samples slice(Samples const& samples, std::size_t first, std::size_t count = std::string::npos);
Samples concat(Samples head, Samples const& tail);

/// The RMS level in dB relative to full scale; -200 for silence.
double levelDb(Samples const& samples);

/// Between samples and the bytes of a headerless file.
std::string toBytes(Samples const& samples);
Samples fromBytes(std::string const& bytes);

} // namespace velora::test
