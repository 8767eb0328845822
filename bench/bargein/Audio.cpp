#include "bench/bargein/Audio.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numeric>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace velora::bench {
namespace {

constexpr double kFullScale = 32768;

/// For one channel of 16-bit samples, on a little-endian machine.
struct sWavHeader
{
    std::array<char, 4> riff{'R', 'I', 'F', 'F'};
    std::int32_t riffSize = 36;
    std::array<char, 8> waveFormat{'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::int32_t formatSize = 16;
    std::int16_t encoding = 1;
    std::int16_t channels = 1;
    std::int32_t rate = 0;
    std::int32_t bytesPerSecond = 0;
    std::int16_t bytesPerFrame = 2;
    std::int16_t bitsPerSample = 16;
    std::array<char, 4> data{'d', 'a', 't', 'a'};
    std::int32_t dataSize = 0;
};

double meanSquare(Samples::const_iterator first, Samples::const_iterator last)
{
    if (first >= last)
        return 0;
    double const sum = std::accumulate(first, last, 0.0, [](double total, short x) { return total + 1.0 * x * x; });
    return sum / static_cast<double>(last - first);
}

double toDb(double meanSquare)
{
    return 10 * std::log10(std::max(meanSquare, 1e-3) / (kFullScale * kFullScale));
}

} // namespace

sSound readWav(std::filesystem::path const& file)
{
    std::ifstream stream(file, std::ios::binary);
    sWavHeader header;
    if (!stream.read(reinterpret_cast<char*>(&header), sizeof header) || header.channels != 1 ||
        header.bitsPerSample != 16 || header.data != sWavHeader{}.data)
        throw std::runtime_error("cannot read " + file.string() + " as a mono WAV file of 16-bit samples");

    sSound sound{header.rate, Samples(static_cast<std::size_t>(header.dataSize) / sizeof(short))};
    stream.read(reinterpret_cast<char*>(sound.samples.data()), static_cast<std::streamsize>(header.dataSize));
    sound.samples.resize(static_cast<std::size_t>(stream.gcount()) / sizeof(short));
    return sound;
}

void writeWav(std::filesystem::path const& file, sSound const& sound)
{
    sWavHeader header;
    header.rate = sound.rate;
    header.bytesPerSecond = 2 * sound.rate;
    header.dataSize = static_cast<std::int32_t>(sound.samples.size() * sizeof(short));
    header.riffSize += header.dataSize;

    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<char const*>(&header), sizeof header);
    if (!stream.write(reinterpret_cast<char const*>(sound.samples.data()), header.dataSize).flush())
        throw std::runtime_error("cannot write " + file.string());
}

sSound synthesize(std::string const& text, std::string const& voice, std::filesystem::path const& file)
{
    std::array const command{"espeak-ng", "-m",         "-v",         voice.c_str(),
                             "-w",        file.c_str(), text.c_str(), static_cast<char const*>(nullptr)};
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, command[0], nullptr, nullptr, const_cast<char* const*>(command.data()), environ) != 0 ||
        waitpid(child, &status, 0) != child || status != 0)
        throw std::runtime_error("cannot run espeak-ng");
    return readWav(file);
}

sSound resample(sSound const& sound, int rate)
{
    constexpr int kQuality = 10;
    int error = 0;
    std::unique_ptr<SpeexResamplerState, void (*)(SpeexResamplerState*)> const state(
        speex_resampler_init(1, static_cast<spx_uint32_t>(sound.rate), static_cast<spx_uint32_t>(rate), kQuality,
                             &error),
        speex_resampler_destroy);
    if (!state)
        throw std::runtime_error("cannot make a resampler");

    // The delay is fed through with silence, and dropped from the front.
    int const delay = speex_resampler_get_output_latency(state.get());
    Samples input = sound.samples;
    input.resize(input.size() + static_cast<std::size_t>(speex_resampler_get_input_latency(state.get())) + 1);
    auto const wanted = static_cast<std::size_t>(static_cast<double>(sound.samples.size()) * rate / sound.rate);
    Samples output(wanted + static_cast<std::size_t>(delay) + 16);

    auto inCount = static_cast<spx_uint32_t>(input.size());
    auto outCount = static_cast<spx_uint32_t>(output.size());
    speex_resampler_process_int(state.get(), 0, input.data(), &inCount, output.data(), &outCount);
    output.resize(outCount);
    output.erase(output.begin(), output.begin() + std::min<std::size_t>(delay, output.size()));
    output.resize(wanted);
    return {rate, std::move(output)};
}

Samples scaled(Samples samples, double gain)
{
    for (short& sample : samples)
        sample = static_cast<short>(std::clamp(std::lround(gain * sample), -32768L, 32767L));
    return samples;
}

double levelDb(sSound const& sound, double from, double to)
{
    auto const at = [&](double seconds) {
        auto const index = static_cast<std::ptrdiff_t>(seconds * sound.rate);
        return sound.samples.begin() +
               std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(sound.samples.size()));
    };
    return toDb(meanSquare(at(from), to < 0 ? sound.samples.end() : at(to)));
}

double activeLevelDb(sSound const& sound)
{
    constexpr double kRange = 1e-4; // 40 dB
    std::size_t const frame = static_cast<std::size_t>(sound.rate) / 50;
    std::vector<double> frames;
    for (std::size_t first = 0; first + frame <= sound.samples.size(); first += frame)
        frames.push_back(meanSquare(sound.samples.begin() + first, sound.samples.begin() + first + frame));
    double const loudest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());

    double sum = 0;
    int count = 0;
    for (double const power : frames) {
        if (power >= kRange * loudest) {
            sum += power;
            ++count;
        }
    }
    return toDb(count == 0 ? 0 : sum / count);
}

} // namespace velora::bench
