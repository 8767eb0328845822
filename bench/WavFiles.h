// Mono 16-bit WAV files with the plain header.
#pragma once

#include "examples/dialogue/Sound.h"

#include <cstdint>
#include <filesystem>

namespace velora::bench {

using dialogue::Samples;
using dialogue::sSound;

/// A whole number of seconds of a tone whose frequency is a whole number too.
void writeTone(std::filesystem::path const& file, int sampleRate, int seconds, int frequency, double amplitude);

/// The samples that the header states; -1 when the file's size or rate does not agree.
std::int64_t countSamples(std::filesystem::path const& file, int sampleRate);

/// A file at any rate; throws when it is missing or of another kind.
sSound readSound(std::filesystem::path const& file);
void writeSound(std::filesystem::path const& file, sSound const& sound);

} // namespace velora::bench
