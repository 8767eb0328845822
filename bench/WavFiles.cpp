#include "bench/WavFiles.h"

#include <array>
#include <cmath>
#include <fstream>
#include <vector>

namespace velora::bench {
namespace {

constexpr std::uint32_t kSampleSize = sizeof(std::int16_t);

struct sHeader
{
    std::array<char, 4> riffId{'R', 'I', 'F', 'F'};
    std::uint32_t riffSize = 0;
    std::array<char, 8> waveAndFormatId{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::uint32_t formatSize = 16;
    std::uint16_t formatTag = 1;
    std::uint16_t channelCount = 1;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = kSampleSize;
    std::uint16_t bitsPerSample = 16;
    std::array<char, 4> dataId{'d', 'a', 't', 'a'};
    std::uint32_t dataSize = 0;
};

} // namespace

void writeTone(std::filesystem::path const& file, int sampleRate, int seconds, int frequency, double amplitude)
{
    std::vector<std::int16_t> second(sampleRate);
    for (int index = 0; index < sampleRate; ++index)
        second[index] = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * frequency * index / sampleRate));

    sHeader header;
    header.sampleRate = sampleRate;
    header.byteRate = sampleRate * kSampleSize;
    header.dataSize = header.byteRate * seconds;
    header.riffSize = header.dataSize + sizeof header - offsetof(sHeader, waveAndFormatId);

    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<char const*>(&header), sizeof header);
    for (int written = 0; written < seconds; ++written)
        out.write(reinterpret_cast<char const*>(second.data()), header.byteRate);
}

std::int64_t countSamples(std::filesystem::path const& file, int sampleRate)
{
    sHeader header;
    bool const agrees = std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(&header), sizeof header) &&
                        header.sampleRate == static_cast<std::uint32_t>(sampleRate) &&
                        std::filesystem::file_size(file) == sizeof header + header.dataSize;
    return agrees ? std::int64_t{header.dataSize / kSampleSize} : -1;
}

} // namespace velora::bench
