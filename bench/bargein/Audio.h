// Mono 16-bit sound in memory, and what the barge-in benchmark does with it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velora::bench {

using Samples = std::vector<short>;

struct sSound
{
    int rate = 0;
    Samples samples;

    double seconds() const { return static_cast<double>(samples.size()) / rate; }
};

/// Reads a mono file with the plain header; throws when it is missing or of another kind.
sSound readWav(std::filesystem::path const& file);
void writeWav(std::filesystem::path const& file, sSound const& sound);

/// Has espeak-ng speak `text` into `file`, and reads it back.
sSound synthesize(std::string const& text, std::string const& voice, std::filesystem::path const& file);

/// The same sound at another rate, as long as it lasts (the filter's delay is taken out).
sSound resample(sSound const& sound, int rate);

/// `sound` × `gain`, clipped.
Samples scaled(Samples samples, double gain);

/// The level of the part from `from` to `to` seconds (to the end when `to` is negative), in dB of full scale.
double levelDb(sSound const& sound, double from = 0, double to = -1);

/// The level of the 20 ms frames that are within 40 dB of the loudest: how loud the speech is, without its pauses.
double activeLevelDb(sSound const& sound);

} // namespace velora::bench
