#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace dialogue {

using Samples = std::vector<short>;
using Seconds = std::chrono::duration<double>;

/// The format of the configured devices and prompts. It is the rate of espeak-ng and of the reference channel.
constexpr int kRate = 22050;
constexpr int kChunkLength = 441;

/// Mono audio.
struct sSound
{
    int rate = 0;
    Samples samples;

    Seconds length() const { return Seconds(static_cast<double>(samples.size()) / rate); }
};

/// Reads a mono file with the plain header that the recorder and espeak-ng write.
sSound readWav(std::filesystem::path const& file);

/// Has espeak-ng speak `text`, which may hold SSML, into `file`. Silence fills the last chunk up, since the library
/// warns of a short one.
sSound synthesize(std::string const& text, std::string const& voice, std::filesystem::path const& file);

} // namespace dialogue
