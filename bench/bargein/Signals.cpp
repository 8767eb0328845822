/*
 * Builds the benchmark's sounds from recordings, a speech synthesiser and seeded generators. The
 * user's speech is joined from single recordings into one track, with the place and transcript of
 * each sentence, and then resampled to the room's rate. The spoken prompt is made first, because
 * its length and level are the measure for the music and the noise. Echo paths and room noise are
 * computed from their parameters alone. The fixed seeds and the order of the random draws decide
 * the result, so an extra draw changes everything after it.
 */
#include "bench/bargein/Signals.h"

#include "bench/bargein/Recogniser.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace velora::bench {
namespace {

namespace fs = std::filesystem;

#ifndef ZQ_READ_SPEECH
// A build may define this macro to read the recordings from another folder.
#define ZQ_READ_SPEECH "/usr/share/pocketsphinx/test/data/librivox"
#endif

constexpr char const* kReadSpeech = ZQ_READ_SPEECH;
// In seconds; at 16000 Hz it makes 4800 zero samples after each sentence.
constexpr double kPauseBetweenSentences = 0.3;

constexpr char const* kSystemVoice = "en-us";
constexpr char const* kPrompt =
    "Welcome to the navigation system. Please tell me where you would like to go, or choose one of your recent "
    "destinations from the list on the screen. You can say an address, the name of a place, or a category such as "
    "petrol station, restaurant or car park. To hear the traffic news for your route, say traffic. To change the "
    "voice of the guidance, or the units of distance, say settings. If you would like to avoid motorways, toll roads "
    "or ferries, tell me before the route is calculated. For help at any time, say help, and I will explain what you "
    "can do. Where would you like to go today?";

constexpr double kPi = 3.14159265358979323846;

/// From -1 to 1, and the same with every standard library, unlike the standard distributions.
double randomValue(std::minstd_rand& generator)
{
    return 2.0 * static_cast<double>(generator()) / std::minstd_rand::max() - 1;
}

/// Where the speech of a sentence begins and ends: its 10 ms frames within 30 dB of its loudest.
std::pair<std::size_t, std::size_t> speechIn(Samples const& sentence, int rate)
{
    // 160 samples at 16000 Hz. A remainder shorter than a frame at the end is not looked at.
    std::size_t const frame = static_cast<std::size_t>(rate) / 100;
    std::vector<double> powers;
    for (std::size_t first = 0; first + frame <= sentence.size(); first += frame) {
        double sum = 0;
        for (std::size_t n = first; n < first + frame; ++n)
            sum += 1.0 * sentence[n] * sentence[n];
        powers.push_back(sum);
    }
    double const loudest = powers.empty() ? 0 : *std::max_element(powers.begin(), powers.end());
    // The powers are sums of squares, so 30 dB is a factor of 1000. In a silent recording the
    // threshold is 0 and every frame passes, which makes the whole of it count as speech.
    auto const loud = [loudest](double power) { return power >= 1e-3 * loudest; };
    auto const first = std::find_if(powers.begin(), powers.end(), loud);
    auto const last = std::find_if(powers.rbegin(), powers.rend(), loud);
    // Happens only when the recording is shorter than one frame.
    if (first == powers.end())
        return {0, 0};
    // The reverse iterator gives the index after the last loud frame, so the end is exclusive:
    // loud frames 3 to 9 of 160 samples give 480 and 1600.
    return {static_cast<std::size_t>(first - powers.begin()) * frame,
            static_cast<std::size_t>(powers.rend() - last) * frame};
}

/// A second-order low-pass filter (the usual bilinear design) of quality 0.707.
class LowPass
{
public:
    // All coefficients are divided by `a0`, so the filter step needs no division. The third
    // feed-forward coefficient equals the first, which is why `b0_` serves twice. A constant input
    // passes with gain 1.
    LowPass(double cutoff, int rate)
    {
        double const w = 2 * kPi * cutoff / rate;
        double const alpha = std::sin(w) / (2 * 0.7071);
        double const a0 = 1 + alpha;
        b0_ = (1 - std::cos(w)) / 2 / a0;
        b1_ = (1 - std::cos(w)) / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }

    // Each call depends on the ones before, so one object serves one signal, fed in order. The
    // older values must be moved on before the newer ones overwrite them.
    double operator()(double x)
    {
        double const y = b0_ * x + b1_ * x1_ + b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_, b1_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

Samples toSamples(std::vector<double> const& values, double gain)
{
    Samples samples(values.size());
    std::transform(values.begin(), values.end(), samples.begin(), [gain](double value) {
        return static_cast<short>(std::clamp(std::lround(gain * value), -32768L, 32767L));
    });
    return samples;
}

// The mean square, with 0 for no values instead of a division by zero.
double powerOf(std::vector<double> const& values)
{
    double sum = 0;
    for (double const value : values)
        sum += value * value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

/// `values` at `levelDb` over the 20 ms frames that sound, as activeLevelDb measures it.
Samples atActiveLevel(std::vector<double> const& values, double levelDb)
{
    Samples const trial = toSamples(values, 1);
    double const gain = std::pow(10.0, (levelDb - activeLevelDb({kRoomRate, trial})) / 20);
    return toSamples(values, gain);
}

/// Notes of a pentatonic scale, with a chord on every bar: tones with a few harmonics, each struck and dying away.
std::vector<double> music(std::size_t length)
{
    constexpr std::array kScale{0, 2, 4, 7, 9};
    constexpr double kBeat = 0.25;
    // Every note is drawn from this one generator, so the tune depends on the order of the draws
    // below.
    std::minstd_rand generator(7);
    std::vector<double> out(length);
    auto const strike = [&out](double start, double frequency, double seconds, double gain) {
        auto const first = static_cast<std::size_t>(start * kRoomRate);
        auto const count = static_cast<std::size_t>(seconds * kRoomRate);
        // Notes are added to what already sounds and are cut off at the end of the track.
        for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
            double const t = static_cast<double>(n) / kRoomRate;
            // Rises over 5 ms, which avoids a click, and has fallen to about a twentieth when the
            // note is cut off.
            double const envelope = std::min(1.0, t / 0.005) * std::exp(-3 * t / seconds);
            double tone = 0;
            for (int harmonic = 1; harmonic <= 4; ++harmonic)
                tone += std::sin(2 * kPi * frequency * harmonic * t) / harmonic;
            out[first + n] += gain * envelope * tone;
        }
    };
    // Semitones from 220 Hz: 12 gives 440 Hz and -12 gives 110 Hz.
    auto const pitch = [](int semitones) { return 220 * std::pow(2.0, semitones / 12.0); };
    double const seconds = static_cast<double>(length) / kRoomRate;
    for (int beat = 0; beat * kBeat < seconds; ++beat) {
        // Eight beats of 0.25 s make a bar of 2 s, as long as the chord struck on it. The chord is
        // a major triad rooted an octave below the melody's scale.
        if (beat % 8 == 0) {
            int const root = kScale[generator() % kScale.size()] - 12;
            for (int const step : {0, 4, 7})
                strike(beat * kBeat, pitch(root + step), 2.0, 0.5);
        }
        // Three beats in four get a melody note on average. It lasts 0.75 or 1.5 s, longer than
        // the beat, so notes overlap.
        if (generator() % 4 != 0) {
            int const octave = static_cast<int>(generator() % 2) * 12;
            double const beats = static_cast<double>(1 + generator() % 2);
            strike(beat * kBeat, pitch(kScale[generator() % kScale.size()] + octave), beats * kBeat * 3, 1.0);
        }
    }
    return out;
}

/// White noise tilted toward the low frequencies, as speech is.
std::vector<double> speechShapedNoise(std::size_t length, unsigned seed)
{
    std::minstd_rand generator(seed);
    LowPass lowPass(800, kRoomRate);
    std::vector<double> out(length);
    for (double& value : out) {
        double const white = randomValue(generator);
        // The unfiltered share keeps some sound above 800 Hz, where the filter alone would leave
        // little.
        value = lowPass(white) + 0.3 * white;
    }
    return out;
}

// Two filters in a row fall twice as steeply above 60 Hz as one. Each needs its own object, since
// each remembers its own signal.
std::vector<double> rumble(std::size_t length, unsigned seed)
{
    std::minstd_rand generator(seed);
    LowPass first(60, kRoomRate);
    LowPass second(60, kRoomRate);
    std::vector<double> out(length);
    for (double& value : out)
        value = second(first(randomValue(generator)));
    return out;
}

} // namespace

sSpeech readSpeech()
{
    fs::path const folder = kReadSpeech;
    std::ifstream ids(folder / "fileids");
    std::ifstream lines(folder / "transcription");
    if (!ids || !lines)
        throw std::runtime_error("cannot find the read speech in " + folder.string());

    std::map<std::string, std::string> transcripts;
    for (std::string line; std::getline(lines, line);) {
        // A line has the form "<s> words </s> (id)". The last parentheses are taken, so earlier
        // ones in the text do no harm.
        auto const open = line.rfind('(');
        auto const close = line.rfind(')');
        auto const begin = line.find("<s>");
        auto const end = line.find("</s>");
        if (open == std::string::npos || close < open || begin == std::string::npos || end < begin)
            throw std::runtime_error("cannot read the transcript line \"" + line + "\"");
        std::istringstream words(line.substr(begin + 3, end - begin - 3));
        std::string normalised;
        // Joins the words with single spaces, however they were spaced in the line.
        for (std::string word; words >> word;)
            normalised += (normalised.empty() ? "" : " ") + word;
        transcripts[line.substr(open + 1, close - open - 1)] = normalised;
    }

    sSpeech speech;
    sSound& voice = speech.atSixteen;
    voice.rate = Recogniser::kRate;
    for (std::string id; ids >> id;) {
        sSound const sentence = readSound(folder / (id + ".wav"));
        if (sentence.rate != Recogniser::kRate || transcripts.count(id) == 0)
            throw std::runtime_error("no 16000 Hz recording with a transcript for " + id);
        auto const [begin, end] = speechIn(sentence.samples, sentence.rate);
        std::size_t const at = voice.samples.size();
        // `speechIn` counts from the start of the single recording, so `at` shifts its result to
        // the joined track. The quiet edges of the recording stay in the track but outside the
        // sentence.
        speech.sentences.push_back({at + begin, at + end, transcripts[id]});
        speech.transcript += (speech.transcript.empty() ? "" : " ") + transcripts[id];
        voice.samples.insert(voice.samples.end(), sentence.samples.begin(), sentence.samples.end());
        voice.samples.resize(voice.samples.size() + static_cast<std::size_t>(kPauseBetweenSentences * voice.rate));
    }
    // Every listed recording adds at least its pause, so an empty track means that no id was
    // listed.
    if (voice.samples.empty())
        throw std::runtime_error("no read speech in " + folder.string());
    // Resampled as one track after joining; the sentence positions still refer to `atSixteen`.
    speech.voice = resample(voice, kRoomRate);
    return speech;
}

sSound const& sPrompts::of(ePrompt prompt) const
{
    switch (prompt) {
    case ePrompt::Music:
        return music;
    case ePrompt::Noise:
        return noise;
    case ePrompt::Speech:
        break;
    }
    // Speech is returned after the switch, so that every path out of the function returns a sound.
    return speech;
}

sPrompts makePrompts(fs::path const& folder)
{
    sPrompts prompts;
    prompts.speech = dialogue::synthesize(kPrompt, kSystemVoice, folder / "speech.wav");
    // The music and noise take their length in samples from the speech, which gives equal
    // durations only at equal rates.
    if (prompts.speech.rate != kRoomRate)
        throw std::runtime_error("espeak-ng speaks at another rate than the room's");
    std::size_t const length = prompts.speech.samples.size();
    double const levelDb = activeLevelDb(prompts.speech);
    prompts.music = {kRoomRate, atActiveLevel(music(length), levelDb)};
    prompts.noise = {kRoomRate, atActiveLevel(speechShapedNoise(length, 11), levelDb)};
    return prompts;
}

std::vector<dialogue::sReflection> echoPath(int levelDb, int tailMs, bool direct)
{
    int const delay = kEchoDelayMs * kRoomRate / 1000;
    int const tail = tailMs * kRoomRate / 1000;
    // 66 samples. Without a direct sound the envelope climbs from 1/66 to its full height over
    // them.
    int const swell = 3 * kRoomRate / 1000;
    // Seeded by the tail's length, so paths that differ only in level have the same shape.
    std::minstd_rand generator(static_cast<unsigned>(tailMs));

    std::vector<double> response(static_cast<std::size_t>(tail));
    for (int n = 0; n < tail; ++n) {
        // The exponent falls by 3 over the tail, a factor of 1000 in amplitude, which is 60 dB.
        double const envelope = std::pow(10.0, -3.0 * n / tail) * (direct ? 1.0 : std::min(1.0, (n + 1.0) / swell));
        response[n] = randomValue(generator) * envelope;
    }
    double const tailEnergy = powerOf(response) * static_cast<double>(response.size());
    double const directEnergy = direct ? tailEnergy : 0;
    // The direct sound takes the place of the first tail value, so `tailMs` must be at least 1
    // here.
    if (direct)
        response.front() = std::sqrt(directEnergy);
    // Levels are powers and the gains are amplitudes, hence the root. For a tail alone at -20 dB,
    // the squares of the scaled gains add up to 0.01.
    double const scale = std::sqrt(std::pow(10.0, levelDb / 10.0) / (tailEnergy + directEnergy));

    std::vector<dialogue::sReflection> reflections;
    for (int n = 0; n < tail; ++n)
        reflections.push_back({delay + n, scale * response[n]});
    return reflections;
}

Samples roomNoise(sRoomNoise const& noise, double userDb, double seconds)
{
    // A ratio above 200 dB stands for a room without noise.
    if (noise.snrDb > 200)
        return {};
    auto const length = static_cast<std::size_t>(seconds * kRoomRate);
    std::vector<double> const values = noise.rumble ? rumble(length, 13) : speechShapedNoise(length, 17);
    // Level 0 is the power of a constant 32768. A user at -26 dB with a ratio of 20 dB asks for
    // noise at -46 dB, a root mean square of about 164.
    double const wanted = 32768.0 * 32768.0 * std::pow(10.0, (userDb - noise.snrDb) / 10);
    return toSamples(values, std::sqrt(wanted / powerOf(values)));
}

} // namespace velora::bench
