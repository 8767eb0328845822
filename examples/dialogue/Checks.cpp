/*
 * Judges recordings against the separate tracks that the simulated room kept of its echo, user and
 * microphone. For the first turn, sounds are turned into spectrograms with the same frame times
 * and bands, so that their cells can be compared one by one. For the second turn, the recording is
 * searched for in the microphone track sample by sample, and its position is then applied to the
 * other tracks. Checks run to the end even after a miss, so that all figures are printed.
 */
#include "examples/dialogue/Checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace dialogue {
namespace {

constexpr double kMinPromptDropDb = 20;
constexpr double kMaxUserChangeDb = 3;
constexpr double kMinUserLikeness = 0.9;

constexpr int kFramesPerSecond = 50;
constexpr int kBands = 80;
constexpr double kBandWidthHz = 50;

/// The power in each band of each frame, frame after frame. In this form sounds of different rates can be compared.
using Spectrogram = std::vector<double>;

/// Goertzel's recurrence, for a frequency in radians per sample.
double powerAt(std::vector<double> const& frame, double frequency)
{
    double const factor = 2 * std::cos(frequency);
    double last = 0;
    double beforeLast = 0;
    // The new value is computed from both old ones before exchange() hands back the old `last`, so
    // one statement shifts the whole state.
    for (double const sample : frame)
        beforeLast = std::exchange(last, sample + factor * last - beforeLast);
    return last * last + beforeLast * beforeLast - factor * last * beforeLast;
}

Spectrogram spectrogramOf(sSound const& sound, Seconds from = {})
{
    // A frame spans two steps, so neighbours overlap by half. At 16000 samples per second a step
    // is 320 samples and a frame 640, or 40 ms.
    std::size_t const step = sound.rate / kFramesPerSecond;
    std::vector<double> frame(2 * step);
    auto const length = static_cast<double>(frame.size());

    Spectrogram cells;
    for (auto first = static_cast<std::size_t>(from.count() * sound.rate); first + frame.size() <= sound.samples.size();
         first += step) {
        // The raised cosine fades both ends of the frame out, which limits leakage between bands.
        // Dividing by the length makes power independent of the rate: a steady tone of amplitude
        // 100 that falls on a band gives about 50 squared, or 2500.
        for (std::size_t n = 0; n < frame.size(); ++n)
            frame[n] = sound.samples[first + n] * (1 - std::cos(2 * M_PI * static_cast<double>(n) / length)) / length;
        // Band 0 would be the constant part, so counting starts at 1 and covers 50 to 4000 Hz.
        for (int band = 1; band <= kBands; ++band)
            cells.push_back(powerAt(frame, 2 * M_PI * band * kBandWidthHz / sound.rate));
    }
    return cells;
}

double decibels(double powerRatio)
{
    return 10 * std::log10(powerRatio);
}

// An exact comparison works because silence in the room's tracks is made of true zeros, and a
// frame of zeros has a power of exactly zero.
bool isSound(double value)
{
    return value != 0;
}

bool report(bool passed, std::string const& what, double value, char const* unit)
{
    std::printf("  %-6s %-60s %6.2f%s\n", passed ? "ok" : "MISSED", what.c_str(), value, unit);
    return passed;
}

/// What is left of the prompt shows where the user is far weaker than the echo: in pauses, and between harmonics.
bool checkPromptRemoved(Spectrogram const& echo, Spectrogram const& user, Spectrogram const& recorded)
{
    constexpr double kFarWeaker = 1e-3;

    struct sSums
    {
        double echo = 0;
        double recorded = 0;
    } inPauses, inSpeech;

    std::size_t const promptBegin = std::find_if(echo.begin(), echo.end(), isSound) - echo.begin();
    // Skips 2 * 50 * 80 = 8000 cells, the first two seconds after the echo sets in. If there is no
    // echo the loop does not run, the ratio becomes 0/0, and the check counts as missed.
    for (std::size_t cell = promptBegin + 2 * kFramesPerSecond * kBands; cell < echo.size(); ++cell) {
        if (user[cell] < kFarWeaker * echo[cell]) {
            sSums& sums = isSound(user[cell]) ? inSpeech : inPauses;
            sums.echo += echo[cell];
            sums.recorded += recorded[cell];
        }
    }

    auto const check = [](std::string const& when, sSums const& sums) {
        // An echo power of 1000 against 10 in the recording is a drop of 20 dB, which just passes.
        double const drop = decibels(sums.echo / sums.recorded);
        return report(drop >= kMinPromptDropDb, "turn 1: the prompt is down, " + when + ", by", drop, " dB");
    };
    bool const passed = check("while the user talks", inSpeech);
    // The call stands before `&& passed`, so that this line is printed even when the first check
    // was missed.
    return check("while the user pauses", inPauses) && passed;
}

bool checkUserKept(Spectrogram const& user, Spectrogram const& recorded)
{
    double said = 0;
    double kept = 0;
    double shared = 0;
    for (std::size_t cell = 0; cell < user.size(); ++cell) {
        if (isSound(user[cell])) {
            said += user[cell];
            kept += recorded[cell];
            shared += std::sqrt(user[cell] * recorded[cell]);
        }
    }

    double const change = decibels(kept / said);
    // Compares the shape alone, whatever the level. A recording with four times the user's power
    // in every cell still scores 1 here, while `change` reports about 6 dB and misses its limit.
    double const likeness = shared / std::sqrt(said * kept);
    bool const passed =
        report(std::abs(change) <= kMaxUserChangeDb, "turn 1: the user's level changes by", change, " dB");
    return report(likeness >= kMinUserLikeness, "turn 1: the spectrum correlates with the user's by", likeness, "") &&
           passed;
}

} // namespace

bool checkTalkOver(sCapture const& capture, sSound const& recording)
{
    // The enhancement delivers one of its frames late.
    constexpr Seconds kLatency{0.016};

    Spectrogram const user = spectrogramOf(capture.user);
    Spectrogram recorded = spectrogramOf(recording, kLatency);
    // Cells past the end of a shorter recording become zero, so a lost ending lowers the level and
    // the likeness.
    recorded.resize(user.size());

    bool const passed = checkPromptRemoved(spectrogramOf(capture.echo), user, recorded);
    return checkUserKept(user, recorded) && passed;
}

bool checkAnswer(char const* name, sCapture const& capture, sSound const& recording)
{
    // No module on the way changes a sample, and the noise makes each piece of the capture unique.
    Samples const& heard = capture.microphone.samples;
    auto const found = std::search(heard.begin(), heard.end(), recording.samples.begin(), recording.samples.end());
    auto const begin = found - heard.begin();
    // When the recording is not found, both ends of the range lie at the end of the capture. The
    // range is empty, the answer scores 0 %, and the check is missed.
    auto const end = found == heard.end() ? begin : begin + static_cast<std::ptrdiff_t>(recording.samples.size());

    // The tracks are as long as the microphone's, so one position means the same moment in each. A
    // track without any sound gives 0/0, which equals neither 0 nor 100 and therefore fails either
    // test.
    auto const percentRecorded = [&](Samples const& track) {
        return 100.0 * static_cast<double>(std::count_if(track.begin() + begin, track.begin() + end, isSound)) /
               static_cast<double>(std::count_if(track.begin(), track.end(), isSound));
    };
    double const answer = percentRecorded(capture.user.samples);
    double const prompt = percentRecorded(capture.echo.samples);
    std::string const subject = std::string("turn 2: ") + name + " holds, of the ";
    bool const passed = report(answer == 100, subject + "answer", answer, " %");
    return report(prompt == 0, subject + "prompt and its echo", prompt, " %") && passed;
}

} // namespace dialogue
