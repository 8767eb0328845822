#include "tests/support/Signals.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace velora::test {

Samples numbered(std::size_t count, int first)
{
    Samples samples(count);
    std::generate(samples.begin(), samples.end(), [&] { return static_cast<short>(first++); });
    return samples;
}

Samples sine(double frequency, int rate, std::size_t count, double amplitude)
{
    Samples samples(count);
    for (std::size_t n = 0; n < count; ++n)
        samples[n] = static_cast<short>(std::lround(amplitude * std::sin(2 * M_PI * frequency * n / rate)));
    return samples;
}

Samples noise(std::size_t count, int amplitude, unsigned int seed)
{
    std::mt19937 random(seed);
    Samples samples(count);
    for (short& sample : samples)
        sample = static_cast<short>(static_cast<int>(random() % (2 * amplitude + 1)) - amplitude);
    return samples;
}

Samples speech(std::string const& text, int rate)
{
    TempDir const folder;
    folder.write("text", text);
    if (!folder.run("espeak-ng -f text -w speech.wav && sox -R -V1 speech.wav -b 16 -e signed -c 1 -r " +
                    std::to_string(rate) + " speech.raw"))
        throw std::runtime_error("the tests need espeak-ng and sox");
    return fromBytes(folder.read("speech.raw"));
}

Samples slice(Samples const& samples, std::size_t first, std::size_t count)
{
    first = std::min(first, samples.size());
    return {samples.begin() + first, samples.begin() + first + std::min(count, samples.size() - first)};
}

Samples concat(Samples head, Samples const& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

double levelDb(Samples const& samples)
{
    double energy = 0;
    for (double const sample : samples)
        energy += sample * sample;
    return energy > 0 ? 10 * std::log10(energy / samples.size() / (32768.0 * 32768.0)) : -200;
}

std::string toBytes(Samples const& samples)
{
    auto const* const bytes = reinterpret_cast<char const*>(samples.data());
    return {bytes, bytes + samples.size() * sizeof(short)};
}

Samples fromBytes(std::string const& bytes)
{
    Samples samples(bytes.size() / sizeof(short));
    std::copy_n(bytes.begin(), samples.size() * sizeof(short), reinterpret_cast<char*>(samples.data()));
    return samples;
}

} // namespace velora::test
