/*
 * Writes and reads WAV files by copying one header structure to and from the disk as it lies in
 * memory, which presumes a little-endian machine. Both writers get their header from `headerFor`,
 * so the sizes in it follow from the sample count. The readers share the structure but differ in
 * how they fail: `countSamples` returns -1, while `readSound` throws.
 */
#include "bench/WavFiles.h"

#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace velora::bench {
namespace {

constexpr std::uint32_t kSampleSize = sizeof(std::int16_t);

// The layout is the file format: the members add up to 44 bytes, and each lies on its natural
// boundary, so there is no padding. Neither their order nor their types may change.
struct sHeader
{
    std::array<char, 4> riffId{'R', 'I', 'F', 'F'};
    std::uint32_t riffSize = 0;
    std::array<char, 8> waveAndFormatId{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::uint32_t formatSize = 16;
    // 1 stands for uncompressed PCM.
    std::uint16_t formatTag = 1;
    std::uint16_t channelCount = 1;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = kSampleSize;
    std::uint16_t bitsPerSample = 16;
    std::array<char, 4> dataId{'d', 'a', 't', 'a'};
    std::uint32_t dataSize = 0;
};

sHeader headerFor(int sampleRate, std::size_t sampleCount)
{
    sHeader header;
    header.sampleRate = sampleRate;
    header.byteRate = sampleRate * kSampleSize;
    header.dataSize = static_cast<std::uint32_t>(sampleCount * kSampleSize);
    // Counts what follows the size field itself, so 8 bytes of the 44 are left out: 16000 samples
    // make 32000 bytes of data and a size of 32036.
    header.riffSize = header.dataSize + sizeof header - offsetof(sHeader, waveAndFormatId);
    return header;
}

} // namespace

void writeTone(std::filesystem::path const& file, int sampleRate, int seconds, int frequency, double amplitude)
{
    // One second is computed and written over and over. A whole frequency ends it on a whole
    // period, so the joins do not click.
    std::vector<std::int16_t> second(sampleRate);
    for (int index = 0; index < sampleRate; ++index)
        second[index] = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * frequency * index / sampleRate));

    sHeader const header = headerFor(sampleRate, std::size_t{1} * sampleRate * seconds);

    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<char const*>(&header), sizeof header);
    for (int written = 0; written < seconds; ++written)
        out.write(reinterpret_cast<char const*>(second.data()), header.byteRate);
}

std::int64_t countSamples(std::filesystem::path const& file, int sampleRate)
{
    sHeader header;
    // The order matters: the fields are looked at only after a full read, and `file_size`, which
    // throws for a missing file, is reached only when the file could be opened.
    bool const agrees = std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(&header), sizeof header) &&
                        header.sampleRate == static_cast<std::uint32_t>(sampleRate) &&
                        std::filesystem::file_size(file) == sizeof header + header.dataSize;
    return agrees ? std::int64_t{header.dataSize / kSampleSize} : -1;
}

sSound readSound(std::filesystem::path const& file)
{
    std::ifstream stream(file, std::ios::binary);
    sHeader header;
    // The data must follow the plain header directly, so a file with further chunks in between is
    // refused.
    if (!stream.read(reinterpret_cast<char*>(&header), sizeof header) || header.channelCount != 1 ||
        header.bitsPerSample != 16 || header.dataId != sHeader{}.dataId)
        throw std::runtime_error("cannot read " + file.string() + " as a mono WAV file of 16-bit samples");

    sSound sound{static_cast<int>(header.sampleRate), Samples(header.dataSize / kSampleSize)};
    stream.read(reinterpret_cast<char*>(sound.samples.data()), header.dataSize);
    // A file that is shorter than its header states yields the samples it has, with no zeros in
    // place of the rest.
    sound.samples.resize(static_cast<std::size_t>(stream.gcount()) / kSampleSize);
    return sound;
}

void writeSound(std::filesystem::path const& file, sSound const& sound)
{
    sHeader const header = headerFor(sound.rate, sound.samples.size());
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<char const*>(&header), sizeof header);
    // The flush brings a failed write to light here; in the stream's destructor it would go
    // unnoticed. A failure on the header makes this write fail too.
    if (!stream.write(reinterpret_cast<char const*>(sound.samples.data()), header.dataSize).flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace velora::bench
