/*
 * Builds a repeatable six-second scene for echo cancellers and measures what they leave of it. The
 * constructor lays synthetic speech over silence, which brings prompt and user to one length, and
 * derives the echo from the finished prompt. The measurements mix these signals into microphone
 * input, hand it to the caller's canceller together with the prompt, and compare levels before and
 * after. Signals are compared sample by sample, so a canceller's output must be aligned with its
 * input.
 */
#include "tests/support/EchoScene.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velora::test {

// The changes are bare members without braces or a trailing comma, such as "mic_in": 2.
std::string engineSettings(std::string const& changes)
{
    // Of two members with one name, the first counts.
    return "{" + changes + (changes.empty() ? "" : ", ") +
           R"("sample_rate": 16000, "frame_shift": 256, "mic_in": 1, "recv_in": 0, "ref_in": 1,
              "mic_out": 1, "recv_out": 0, "asr_mode": 1, "echo_tail_ms": 128})";
}

Samples echoOf(Samples const& played, int rate, unsigned int seed)
{
    constexpr std::size_t kReflections = 120;
    std::size_t const delay = rate * 20 / 1000;
    // At 16000 Hz this is 960 / 120 = 8 samples. It must not be 0, as the jitter is taken modulo
    // it, so the rate has to be at least 2000.
    std::size_t const spacing = rate * 60 / 1000 / kReflections;
    Samples const strengths = noise(kReflections, 1000, seed);
    Samples const jitter = noise(kReflections, 1000, ~seed);

    std::vector<double> heard(played.size());
    for (std::size_t i = 0; i < kReflections; ++i) {
        // The reflections fade by 60 dB over the tail, and the sign of the noise varies their
        // polarity.
        double const gain = strengths[i] * std::pow(1e-3, static_cast<double>(i) / kReflections);
        // The jitter keeps each reflection within its own slot, so at 16000 Hz the lags lie
        // between 320 and 1279 samples.
        std::size_t const lag = delay + i * spacing + std::abs(jitter[i]) % spacing;
        for (std::size_t n = lag; n < heard.size(); ++n)
            heard[n] += gain * played[n - lag];
    }

    // Sets the echo's RMS to half that of the original, whatever the random gains add up to. Some
    // of `played` must be heard after the delay, or the divisor is 0.
    double const scale = 0.5 * std::sqrt(std::inner_product(played.begin(), played.end(), played.begin(), 0.0) /
                                         std::inner_product(heard.begin(), heard.end(), heard.begin(), 0.0));
    Samples echo(heard.size());
    std::transform(heard.begin(), heard.end(), echo.begin(),
                   [scale](double value) { return static_cast<short>(std::lround(scale * value)); });
    return echo;
}

// Samples of b past the end of a are dropped, and sums are limited to 16 bits instead of wrapping.
Samples mix(Samples a, Samples const& b, double gain)
{
    for (std::size_t n = 0; n < std::min(a.size(), b.size()); ++n)
        a[n] = static_cast<short>(std::clamp(std::lround(a[n] + gain * b[n]), -32768L, 32767L));
    return a;
}

EchoScene::EchoScene(int sampleRate) : rate(sampleRate), silence(6 * sampleRate)
{
    prompt = mix(silence,
                 speech("Welcome to the navigation system. Please tell me where you would like to go, or choose one of "
                        "your recent destinations from the list.",
                        rate),
                 0.7);
    // Needs the finished prompt. Its gain of 0.7 is halved to 0.35, just under the user's 0.4.
    echo = echoOf(prompt, rate);
    user = mix(silence,
               speech("Take me to the central railway station and avoid the motorway if you can, because there is a "
                      "lot of traffic at this time of the day.",
                      rate),
               0.4);
}

double EchoScene::dropDb(Samples const& before, Samples const& after) const
{
    return levelDb(slice(before, 2 * rate)) - levelDb(slice(after, 2 * rate));
}

EchoScene::sDoubleTalk EchoScene::measureDoubleTalk(Canceller const& cancel, double start) const
{
    // Leading zeros delay the user, and what then runs past six seconds is cut off.
    Samples const talk = mix(silence, concat(Samples(static_cast<std::size_t>(start * rate)), user));
    Samples const plus = cancel(mix(echo, talk), prompt);
    Samples const minus = cancel(mix(echo, talk, -1), prompt);
    // Halved before the other output is added, so that two loud outputs are not clipped in the
    // sum.
    Samples const half = mix(Samples(plus.size()), plus, 0.5);
    return {dropDb(echo, mix(half, minus, 0.5)), dropDb(talk, mix(half, minus, -0.5))};
}

} // namespace velora::test
