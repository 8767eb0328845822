/*
 * Changes sounds in memory and measures them: rate, gain and position on one side, level and delay
 * on the other. The functions share no state and return new sounds, so a caller can chain them.
 * `meanSquare` is the common base of the measurements; `toDb` relates it to full scale for the
 * levels, and `lagOf` compares its course over time in two sounds.
 */
#include "bench/bargein/Audio.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace velora::bench {
namespace {

constexpr double kFullScale = 32768;

double meanSquare(Samples::const_iterator first, Samples::const_iterator last)
{
    // An empty or reversed range counts as silence, which also keeps the division below from
    // dividing by 0.
    if (first >= last)
        return 0;
    double const sum = std::accumulate(first, last, 0.0, [](double total, short x) { return total + 1.0 * x * x; });
    return sum / static_cast<double>(last - first);
}

double toDb(double meanSquare)
{
    // The floor keeps the logarithm finite: pure silence comes out at about -120.3 dB. 0 dB is a
    // constant signal at full scale, so a sine at full scale reads about -3 dB.
    return 10 * std::log10(std::max(meanSquare, 1e-3) / (kFullScale * kFullScale));
}

} // namespace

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
    // The zeros push the last real samples out of the filter, which would otherwise keep them.
    input.resize(input.size() + static_cast<std::size_t>(speex_resampler_get_input_latency(state.get())) + 1);
    // Computed in floating point, so that a long sound cannot overflow the product. 48000 samples
    // at 48000 Hz become 16000 at 16000 Hz.
    auto const wanted = static_cast<std::size_t>(static_cast<double>(sound.samples.size()) * rate / sound.rate);
    Samples output(wanted + static_cast<std::size_t>(delay) + 16);

    auto inCount = static_cast<spx_uint32_t>(input.size());
    auto outCount = static_cast<spx_uint32_t>(output.size());
    speex_resampler_process_int(state.get(), 0, input.data(), &inCount, output.data(), &outCount);
    output.resize(outCount);
    output.erase(output.begin(), output.begin() + std::min<std::size_t>(delay, output.size()));
    // Brings the result to exactly the expected length, cutting the surplus or filling up with
    // zeros.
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
    // Times outside the sound are moved to its nearest end, so the iterators stay valid. A
    // negative `to` means the end of the sound.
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
    // Frames of 20 ms; an incomplete one at the end is left out.
    std::size_t const frame = static_cast<std::size_t>(sound.rate) / 50;
    std::vector<double> frames;
    for (std::size_t first = 0; first + frame <= sound.samples.size(); first += frame)
        frames.push_back(meanSquare(sound.samples.begin() + first, sound.samples.begin() + first + frame));
    double const loudest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());

    double sum = 0;
    int count = 0;
    for (double const power : frames) {
        // Pauses more than 40 dB below the loudest frame do not pull the level down. The average
        // is taken over powers and turned into dB once, at the end.
        if (power >= kRange * loudest) {
            sum += power;
            ++count;
        }
    }
    return toDb(count == 0 ? 0 : sum / count);
}

double lagOf(sSound const& late, sSound const& early)
{
    // Frames of 10 ms. One size serves both sounds, which is why their rates must be equal.
    std::size_t const frame = static_cast<std::size_t>(early.rate) / 100;
    auto const envelope = [frame](sSound const& sound) {
        std::vector<double> levels;
        for (std::size_t first = 0; first + frame <= sound.samples.size(); first += frame)
            levels.push_back(
                std::log10(meanSquare(sound.samples.begin() + first, sound.samples.begin() + first + frame) + 1));
        double const mean =
            levels.empty() ? 0
                           : std::accumulate(levels.begin(), levels.end(), 0.0) / static_cast<double>(levels.size());
        // Without the mean removed, all levels would be 0 or more, and the match would favour long
        // overlaps over similar shapes. The 1 added above keeps the logarithm defined for silence.
        for (double& level : levels)
            level -= mean;
        return levels;
    };
    if (late.rate != early.rate)
        throw std::invalid_argument("sounds of two rates");
    std::vector<double> const a = envelope(late);
    std::vector<double> const b = envelope(early);
    // Searches 2 s to either side. The result is positive when `late` lags behind `early`.
    constexpr int kMostFrames = 200;
    int best = 0;
    double bestMatch = -HUGE_VAL;
    for (int lag = -kMostFrames; lag <= kMostFrames; ++lag) {
        double match = 0;
        for (std::size_t n = 0; n < b.size(); ++n) {
            auto const m = static_cast<std::ptrdiff_t>(n) + lag;
            if (m >= 0 && m < static_cast<std::ptrdiff_t>(a.size()))
                match += a[m] * b[n];
        }
        if (match > bestMatch) {
            bestMatch = match;
            best = lag;
        }
    }
    return best * 0.01;
}

sSound shifted(sSound const& sound, double seconds)
{
    // Positive seconds move the sound forward in time: 0.01 at 16000 Hz puts sample 160 first.
    // Thus `shifted(late, lagOf(late, early))` lines the two up. The length stays, and places
    // without a source stay 0.
    auto const by = static_cast<std::ptrdiff_t>(std::lround(seconds * sound.rate));
    auto const length = static_cast<std::ptrdiff_t>(sound.samples.size());
    Samples out(sound.samples.size());
    for (std::ptrdiff_t n = 0; n < length; ++n) {
        if (n + by >= 0 && n + by < length)
            out[n] = sound.samples[n + by];
    }
    return {sound.rate, std::move(out)};
}

} // namespace velora::bench
