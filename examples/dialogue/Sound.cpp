/*
 * Has a child process, espeak-ng, speak a text into a WAV file, and moves 16-bit sound between
 * such files and memory. Synthesis reads the child's file back, pads it and writes it again, so
 * that the file and the returned sound hold the same samples. Reading and writing copy one header
 * struct byte for byte.
 */
#include "examples/dialogue/Sound.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace dialogue {

namespace {

/// For one channel of 16-bit samples, on a little-endian machine.
struct sWavHeader
{
    std::array<char, 4> riff{'R', 'I', 'F', 'F'};
    // Leaves out the first 8 of the header's 44 bytes: 44 - 8 = 36, before any samples. The fields
    // are naturally aligned, so no padding slips in.
    std::int32_t riffSize = 36;
    std::array<char, 8> waveFormat{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::int32_t formatSize = 16;
    std::int16_t encoding = 1;
    std::int16_t channels = 1;
    std::int32_t rate = kRate;
    std::int32_t bytesPerSecond = 2 * kRate;
    std::int16_t bytesPerFrame = 2;
    std::int16_t bitsPerSample = 16;
    std::array<char, 4> data{'d', 'a', 't', 'a'};
    std::int32_t dataSize = 0;
};

void writeWav(std::filesystem::path const& file, Samples const& samples)
{
    sWavHeader header;
    header.dataSize = static_cast<std::int32_t>(samples.size() * sizeof(short));
    header.riffSize += header.dataSize;

    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<char const*>(&header), sizeof header);
    if (!stream.write(reinterpret_cast<char const*>(samples.data()), header.dataSize).flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace

sSound readWav(std::filesystem::path const& file)
{
    std::ifstream stream(file, std::ios::binary);
    sWavHeader header;
    if (!stream.read(reinterpret_cast<char*>(&header), sizeof header))
        throw std::runtime_error("cannot read " + file.string());

    // Only the rate comes from the header. Samples run to the end of the file, whatever `dataSize`
    // says.
    sSound sound{header.rate, {}};
    for (short sample = 0; stream.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        sound.samples.push_back(sample);
    return sound;
}

sSound synthesize(std::string const& text, std::string const& voice, std::filesystem::path const& file)
{
    std::array const command{"espeak-ng", "-m",         "-v",         voice.c_str(),
                             "-w",        file.c_str(), text.c_str(), static_cast<char const*>(nullptr)};
    pid_t child = 0;
    int status = 0;
    // The file is complete only once the child has exited, so the wait must precede the reading.
    if (posix_spawnp(&child, command[0], nullptr, nullptr, const_cast<char* const*>(command.data()), environ) != 0 ||
        waitpid(child, &status, 0) != child || status != 0)
        throw std::runtime_error("cannot run espeak-ng");

    sSound sound = readWav(file);
    // 1000 samples become 3 * 441 = 1323. An exact multiple gains a whole silent chunk: 882 also
    // becomes 1323.
    sound.samples.resize((sound.samples.size() / kChunkLength + 1) * kChunkLength);
    writeWav(file, sound.samples);
    return sound;
}

} // namespace dialogue
