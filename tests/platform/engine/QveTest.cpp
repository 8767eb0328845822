#include "platform/engine/Qve.h"

#include "tests/support/EchoScene.h"
#include "tests/support/HeapProbe.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace velora::test {
namespace {

using Channels = std::vector<Samples>;

class Engine
{
public:
    explicit Engine(std::string const& settings = engineSettings())
    {
        // Without the terminator, as a file has none.
        std::vector<char> const bytes(settings.begin(), settings.end());
        tqveInitParams const params{1, bytes.data(), {}, static_cast<std::int32_t>(bytes.size()), {}};
        result = qveCreate(&handle, 0, 0);
        if (result == qve_Ok)
            result = qveInitialize(handle, &params);
    }
    ~Engine() { qveDestroy(&handle); }

    int get(int id) const
    {
        int value = -1;
        int size = sizeof value;
        EXPECT_EQ(qveGetData(handle, id, 0, &size, &value), qve_Ok);
        return value;
    }

    /// All whole frames of `in`; the channels are in the order of their groups.
    Channels run(Channels const& in, tqveDebug* debug = nullptr) const
    {
        std::size_t const frame = get(qve_FrameShift);
        Channels out(get(qve_MicOutCnt) + get(qve_RecvOutCnt), Samples(in[0].size() / frame * frame));
        for (std::size_t at = 0; at < out[0].size(); at += frame) {
            std::vector<short const*> from;
            std::vector<short*> to;
            for (Samples const& channel : in)
                from.push_back(&channel[at]);
            for (Samples& channel : out)
                to.push_back(&channel[at]);
            short const* const* const recvIn = from.data() + get(qve_MicInCnt);
            EXPECT_EQ(qveProcess(handle, from.data(), recvIn, recvIn + get(qve_RecvInCnt), to.data(),
                                 to.data() + get(qve_MicOutCnt), debug),
                      qve_Ok);
        }
        return out;
    }

    Samples cancel(Samples const& microphone, Samples const& reference) const
    {
        return run({microphone, reference})[0];
    }

    tqveHandle handle = nullptr;
    int result;
};

TEST(Qve, RefusesSettingsThatAreMalformedOrOutOfRange)
{
    std::vector<std::string> files = {"", "[]", "{", R"({"sample_rate": 16000})", engineSettings() + "x"};
    for (char const* change :
         {R"("sample_rate": 7999)", R"("sample_rate": 1e30)", R"("sample_rate": "16000")", R"("frame_shift": 0)",
          R"("frame_shift": 256.5)", R"("mic_in": 5)", R"("ref_in": -1)", R"("mic_out": 0)", R"("mic_out": 2)",
          R"("recv_out": 1)", R"("asr_mode": 2)", R"("echo_tail_ms": 1001)"})
        files.push_back(engineSettings(change));

    for (std::string const& file : files) {
        Engine const engine(file);
        EXPECT_NE(engine.result, qve_Ok) << file;
        EXPECT_EQ(qveProcess(engine.handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), qve_NotInitialized);
    }
    EXPECT_EQ(Engine(engineSettings(R"("comment": "a car")") + "\r\n").result, qve_Ok);
}

TEST(Qve, RemovesEchoAndKeepsSpeechAtAnyRateAndFrameShift)
{
    for (auto const& [rate, frameShift] : {std::pair{16000, 256}, {16000, 160}, {22050, 223}}) {
        SCOPED_TRACE(frameShift);
        EchoScene const scene(rate);
        std::string const settings = engineSettings(R"("sample_rate": )" + std::to_string(rate) +
                                                    R"(, "frame_shift": )" + std::to_string(frameShift));
        EXPECT_GE(scene.dropDb(scene.echo, Engine(settings).cancel(scene.echo, scene.prompt)), 30);
        EXPECT_NEAR(scene.dropDb(scene.user, Engine(settings).cancel(scene.user, scene.silence)), 0, 1.5);
    }
}

TEST(Qve, LearnsAQuietEchoOfALoudReferenceAsFastAsTheUsualOne)
{
    // A line-level reference and a quiet speaker: all that the microphone hears is 12 and 18 dB further below the
    // reference. The user talks from the start, so that the suppressor cannot hide what the filter has not learned.
    EchoScene const loud;
    auto const measure = [&loud](double gain) {
        EchoScene quiet = loud;
        quiet.echo = mix(Samples(loud.echo.size()), loud.echo, gain);
        quiet.user = mix(Samples(loud.user.size()), loud.user, gain);
        return quiet.measureDoubleTalk(
            [](Samples const& microphone, Samples const& reference) { return Engine().cancel(microphone, reference); },
            0);
    };
    double const usual = measure(1).echoReductionDb;
    EXPECT_GE(usual, 25);
    for (double const gain : {0.25, 0.125}) {
        auto const result = measure(gain);
        EXPECT_NEAR(result.echoReductionDb, usual, 3) << gain;
        EXPECT_NEAR(result.userLossDb, 0, 2) << gain;
    }
}

TEST(Qve, TakesOutRumbleAndKeepsTheVoiceAboveIt)
{
    // The noise reduction alone takes at most 15 dB from a steady tone.
    EchoScene const scene;
    auto const amplitudeAt = [&](Samples const& samples, double frequency) {
        double real = 0;
        double imaginary = 0;
        for (std::size_t n = 2 * scene.rate; n < samples.size(); ++n) {
            double const phase = 2 * 3.14159265358979 * frequency * static_cast<double>(n) / scene.rate;
            real += samples[n] * std::cos(phase);
            imaginary += samples[n] * std::sin(phase);
        }
        return 20 * std::log10(std::hypot(real, imaginary) + 1);
    };
    Samples const rumble = sine(40, scene.rate, scene.user.size(), 2000);
    Samples const out = Engine().cancel(mix(scene.user, rumble), scene.silence);
    EXPECT_LT(amplitudeAt(out, 40), amplitudeAt(rumble, 40) - 20);
    EXPECT_NEAR(scene.dropDb(scene.user, out), 0, 1.5);
}

TEST(Qve, RemovesEchoWhileTheUserTalks)
{
    EchoScene const scene;
    for (double const start : {0.0, 1.5}) {
        auto const result = scene.measureDoubleTalk(
            [](Samples const& microphone, Samples const& reference) { return Engine().cancel(microphone, reference); },
            start);
        EXPECT_GE(result.echoReductionDb, 20) << start;
        EXPECT_NEAR(result.userLossDb, 0, 2) << start;
    }
}

TEST(Qve, KeepsTheVoiceOfAUserWhoTalksOverTheFirstWordsOfAQuietEcho)
{
    // The echo is 20 dB under the voice, and the tail as long as the demo's: a prior that lets each of its partitions
    // carry all of the path's power takes whole steps towards the voice, which learned into the path cost it 0.84 dB.
    EchoScene scene;
    scene.echo = mix(Samples(scene.echo.size()), scene.echo, 0.1);
    auto const result = scene.measureDoubleTalk(
        [](Samples const& microphone, Samples const& reference) {
            return Engine(engineSettings(R"("frame_shift": 160, "echo_tail_ms": 256)")).cancel(microphone, reference);
        },
        0.5);
    EXPECT_NEAR(result.userLossDb, 0, 0.6);
}

TEST(Qve, KeepsAUserWhoTalksOverTheWholePromptOutOfThePath)
{
    // The user talks, about 10 dB under the echo, from the prompt's start until its last six seconds: a filter that
    // keeps taking whole steps learns the voice into the path, and what it then subtracts wrongly comes out as echo.
    // It shows in the first seconds after the user's last word.
    EchoScene const scene;
    constexpr int kTurns = 5;
    Samples prompt;
    Samples talk;
    for (int turn = 0; turn < kTurns; ++turn) {
        prompt = concat(prompt, scene.prompt);
        talk = concat(talk, turn < kTurns - 1 ? mix(scene.silence, scene.user, 0.3) : scene.silence);
    }
    Samples const echo = echoOf(prompt, scene.rate);
    Samples const out = Engine().cancel(mix(echo, talk), prompt);

    auto const second = static_cast<std::size_t>(scene.rate);
    std::size_t const quietFrom = (kTurns - 1) * scene.prompt.size() + second / 2;
    auto const afterTheUserDb = [&](Samples const& samples) { return levelDb(slice(samples, quietFrom, 3 * second)); };
    EXPECT_GE(afterTheUserDb(echo) - afterTheUserDb(out), 46.5);
}

TEST(Qve, TakesOutASteadyToneAtAnyPitch)
{
    // A tone near the centre of a bin leaves the bins beside it only its skirts, and the error there only the skirts
    // of its error: learned from as though they were those bins' own, they left 469 Hz 25 dB down, where 480 Hz went
    // 65 dB down.
    int const rate = 16000;
    for (double const pitch : {440.0, 469.0, 480.0, 1000.0, 2937.5}) {
        Samples const prompt = sine(pitch, rate, 10 * rate, 3000);
        Samples const echo = echoOf(prompt, rate);
        Samples const out = Engine().cancel(echo, prompt);
        std::size_t const from = 5 * rate;
        EXPECT_GE(levelDb(slice(echo, from)) - levelDb(slice(out, from)), 40) << pitch << " Hz";
    }
}

/// Notes of four harmonics that change pitch every quarter of a second, `count` samples of them.
Samples notes(std::size_t count, int rate)
{
    constexpr double kPi = 3.14159265358979;
    std::array const pitches{220.0, 247.0, 277.0, 330.0, 370.0, 440.0, 494.0};
    std::size_t const note = rate / 4;
    Samples played(count);
    for (std::size_t n = 0; n < count; ++n) {
        double const pitch = pitches[(n / note) * 3 % pitches.size()];
        double const t = static_cast<double>(n % note) / rate;
        double const envelope = std::min(1.0, t / 0.005) * std::exp(-6 * t);
        double value = 0;
        for (int harmonic = 1; harmonic <= 4; ++harmonic)
            value += 3000 * envelope * std::sin(2 * kPi * pitch * harmonic * t) / harmonic;
        played[n] = static_cast<short>(std::lround(value));
    }
    return played;
}

TEST(Qve, TakesOutTheEchoOfEachNewNoteFromItsOnset)
{
    // The filter learns each pitch while it sounds, but its weights are wrong at the onset of the next, and that echo
    // must go as well.
    EchoScene scene;
    scene.prompt = notes(scene.silence.size(), scene.rate);
    scene.echo = echoOf(scene.prompt, scene.rate);

    // The paths alone take the echo 14.6 dB down.
    EXPECT_GE(scene.dropDb(scene.echo, Engine().cancel(scene.echo, scene.prompt)), 18);
    auto const result = scene.measureDoubleTalk(
        [](Samples const& microphone, Samples const& reference) { return Engine().cancel(microphone, reference); }, 0);
    EXPECT_NEAR(result.userLossDb, 0, 2);
}

TEST(Qve, GoesOnLearningMusicLongAfterItsFirstNotes)
{
    // Once the first notes are learned, a settled path takes the error of each new one for noise: alone, it leaves
    // the echo of the last five seconds 21 dB down.
    int const rate = 16000;
    Samples const prompt = notes(20 * rate, rate);
    Samples const echo = echoOf(prompt, rate);
    Samples const out = Engine().cancel(echo, prompt);
    std::size_t const from = 15 * rate;
    double const dropDb = levelDb(slice(echo, from)) - levelDb(slice(out, from));
    EXPECT_GE(dropDb, 30);
}

/// What a fourth-order Butterworth high-pass at `cornerHz` leaves of `samples`.
Samples highPassed(Samples const& samples, double cornerHz, int rate)
{
    constexpr double kPi = 3.14159265358979;
    std::vector<double> values(samples.begin(), samples.end());
    double const w = 2 * kPi * cornerHz / rate;
    for (double const q : {0.54119610, 1.30656296}) {
        double const alpha = std::sin(w) / (2 * q);
        double const a0 = 1 + alpha;
        double const b0 = (1 + std::cos(w)) / 2 / a0;
        double const b1 = -(1 + std::cos(w)) / a0;
        double const a1 = -2 * std::cos(w) / a0;
        double const a2 = (1 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& value : values) {
            double const y = b0 * value + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = value;
            y2 = y1;
            y1 = y;
            value = y;
        }
    }
    Samples out(values.size());
    std::transform(values.begin(), values.end(), out.begin(),
                   [](double value) { return static_cast<short>(std::lround(std::clamp(value, -32768.0, 32767.0))); });
    return out;
}

TEST(Qve, TakesOutTheEchoUnderAHum)
{
    // A hum of the mains 10 dB over the echo: what the high-pass leaves of it spills across the path filter's spectrum.
    // The hum has no sound above 400 Hz, so what the output holds there is what is left of the echo, also where the
    // hum misled the filter's learning. The engine leaves the echo there 40.2 and 32.2 dB down; behind a high-pass
    // of the fourth order, 32.2 and 23.5, and while the quick path learned from the square error frame, 37.9 and 27.5.
    int const rate = 16000;
    Samples const prompt = notes(20 * rate, rate);
    Samples const echo = echoOf(prompt, rate);
    std::size_t const from = 15 * rate;
    double const echoDb = levelDb(highPassed(slice(echo, from), 400, rate));
    for (double const pitch : {50.0, 60.0}) {
        Samples const out = Engine().cancel(mix(echo, sine(pitch, rate, prompt.size(), 3000)), prompt);
        EXPECT_GE(echoDb - levelDb(highPassed(slice(out, from), 400, rate)), 30) << pitch << " Hz";
    }
}

TEST(Qve, LearnsANewPitchSoonAfterALongNote)
{
    // Four seconds of one note make the paths sure of the weights in its bins. A new pitch in the same bins, or in
    // others, must be learned within half a second. A quick path that counted each frame of the held note as new would
    // take the new pitch's echo for noise, and leave it 15 to 17 dB down in that time.
    constexpr double kPi = 3.14159265358979;
    int const rate = 16000;
    for (double const second : {452.0, 520.0}) {
        SCOPED_TRACE(second);
        Samples prompt(8 * rate);
        double phase = 0;
        for (std::size_t n = 0; n < prompt.size(); ++n) {
            phase += 2 * kPi * (n < prompt.size() / 2 ? 440.0 : second) / rate;
            double value = 0;
            for (int harmonic = 1; harmonic <= 4; ++harmonic)
                value += 3000 * std::sin(harmonic * phase) / harmonic;
            prompt[n] = static_cast<short>(std::lround(value));
        }
        Samples const echo = echoOf(prompt, rate);
        Samples const out = Engine().cancel(echo, prompt);
        std::size_t const from = prompt.size() / 2 + rate / 2;
        EXPECT_GE(levelDb(slice(echo, from, rate / 2)) - levelDb(slice(out, from, rate / 2)), 40);
    }
}

TEST(Qve, RecoversFromOverloadAndFollowsAChangedRoom)
{
    EchoScene const scene;
    Engine const engine;
    Samples const blare = mix(Samples(16000), sine(1000, 16000, 16000, 30000), 10);
    engine.cancel(blare, blare);
    EXPECT_GE(scene.dropDb(scene.echo, engine.cancel(scene.echo, scene.prompt)), 25);

    Samples const elsewhere = echoOf(scene.prompt, scene.rate, 2);
    EXPECT_GE(scene.dropDb(elsewhere, engine.cancel(elsewhere, scene.prompt)), 25);
}

TEST(Qve, PartialResetKeepsThePathAndResetForgetsIt)
{
    Samples const prompt = noise(32000, 8000);
    Samples const echo = echoOf(prompt, 16000);
    Samples const start = slice(echo, 0, 4096);
    Samples const untrained = Engine().cancel(start, prompt);

    Engine const engine;
    engine.cancel(echo, prompt);
    engine.cancel(concat(slice(echo, 0, 768), sine(440, 16000, 256, 9000)), prompt);
    ASSERT_EQ(qveSetDataString(engine.handle, "qve_PartialReset", "0"), qve_Ok);
    EXPECT_LT(levelDb(engine.cancel(start, prompt)), levelDb(untrained) - 15) << "nor may the last frame come out";

    ASSERT_EQ(qveReset(engine.handle), qve_Ok);
    EXPECT_EQ(engine.cancel(start, prompt), untrained);
}

TEST(Qve, CleansEachMicrophoneOfEachLoudspeakerAndPassesReceiveChannels)
{
    Engine const engine(engineSettings(R"("mic_in": 3, "mic_out": 2, "recv_in": 2, "recv_out": 1, "ref_in": 2)"));
    std::size_t const length = 160 * 256;
    Samples const left = noise(length, 8000, 1);
    Samples const right = noise(length, 8000, 2);
    Channels const in = {mix(echoOf(left, 16000, 3), echoOf(right, 16000, 4)),
                         mix(echoOf(left, 16000, 5), echoOf(right, 16000, 6)),
                         noise(length, 8000, 7),
                         numbered(length),
                         numbered(length, 9),
                         left,
                         right};
    Channels const out = engine.run(in);

    ASSERT_EQ(out.size(), 3U);
    for (int const microphone : {0, 1})
        EXPECT_LT(levelDb(slice(out[microphone], 32000)), levelDb(in[microphone]) - 30);
    EXPECT_EQ(out[2], in[3]);
}

TEST(Qve, ReducesNoiseAndMarksFramesWithTheSpeechProbability)
{
    Engine const engine(engineSettings(R"("ref_in": 0, "asr_mode": 3)"));
    auto const probabilityAfter = [&](Samples const& in) {
        Samples const plain = slice(engine.run({in})[0], in.size() - 256);
        Samples marked = plain;
        EXPECT_EQ(qvePrepareDataForASR(engine.handle, marked.data(), 256, 0, 0, nullptr), qve_Ok);
        int percent = 0;
        for (int bit = 0; bit < 8; ++bit) {
            percent |= (marked[bit] & 1) << bit;
            EXPECT_EQ(marked[bit] | 1, plain[bit] | 1);
        }
        EXPECT_EQ(slice(marked, 8), slice(plain, 8));
        return percent;
    };

    // Noise alone, before any voice has been heard, is reduced.
    Samples const hiss = noise(128 * 256, 300);
    EXPECT_LT(levelDb(slice(engine.run({hiss})[0], 16000)), levelDb(hiss) - 5);
    EXPECT_LT(probabilityAfter(hiss), 50);
    EXPECT_THAT(probabilityAfter(slice(speech("Hello there", 16000), 0, 12 * 256)),
                testing::AllOf(testing::Gt(80), testing::Le(100)));
}

TEST(Qve, ReducesTheNoiseOnlyWhereItComesNearTheVoice)
{
    // Three sentences with pauses, in a noise 40 dB and 10 dB under the voice. After the first sentence, the pause
    // between the last two shows what became of the noise, and the last sentence, beside the voice alone, what became
    // of the voice. A prompt that plays, none of which reaches the microphone, changes neither.
    Samples const words = speech("Please take me to the station", 16000);
    Samples const pause(8000);
    Samples const voice = concat(concat(concat(concat(words, pause), words), pause), words);
    std::size_t const pauseFrom = 2 * words.size() + pause.size();
    std::size_t const lastFrom = pauseFrom + pause.size();
    struct sCase
    {
        double underVoiceDb;
        bool promptPlays;
        double leastDropDb;
        double mostDropDb;
    };
    for (auto const& [underVoiceDb, promptPlays, leastDropDb, mostDropDb] :
         {sCase{40, false, -1, 1}, sCase{10, false, 9, 13}, sCase{10, true, 9, 13}}) {
        SCOPED_TRACE(testing::Message() << underVoiceDb << " dB, prompt " << promptPlays);
        // Uniform noise within ±a has a level of a / sqrt(3).
        double const amplitude = std::sqrt(3.0) * 32768 * std::pow(10, (levelDb(words) - underVoiceDb) / 20);
        Samples const in = mix(voice, noise(voice.size(), static_cast<int>(amplitude)));
        Samples const out = slice(promptPlays ? Engine().cancel(in, noise(voice.size(), 300))
                                              : Engine(engineSettings(R"("ref_in": 0)")).run({in})[0],
                                  256);

        double const noiseDropDb =
            levelDb(slice(in, pauseFrom, pause.size())) - levelDb(slice(out, pauseFrom, pause.size()));
        EXPECT_THAT(noiseDropDb, testing::AllOf(testing::Ge(leastDropDb), testing::Le(mostDropDb)));
        EXPECT_NEAR(levelDb(slice(out, lastFrom, words.size())), levelDb(words), 1);
    }
}

TEST(Qve, WritesNothingBeyondTheBuffersItIsGiven)
{
    Engine const engine;
    std::array<char, 39> small{};
    int size = small.size();
    EXPECT_EQ(qveGetData(engine.handle, qve_AudioTypeForASR, 0, &size, small.data()), qve_BufferTooSmall);
    EXPECT_EQ(size, 40);
    EXPECT_THAT(small, testing::Each(0));

    std::array<signed char, 3> const received{1, 2, 3};
    std::array<signed char, 3> sent{};
    tqveDebug debug{3, 3, received.data(), 2, 0, sent.data()};
    engine.run({Samples(256), Samples(256)}, &debug);
    EXPECT_EQ(debug.txCount, 2);
    EXPECT_THAT(sent, testing::ElementsAre(1, 2, 0));
}

TEST(Qve, AllocatesOnlyWhenSetUpAndSurvivesEachFailure)
{
    failEachAllocation([](HeapProbe& probe) {
        Engine const engine;
        ASSERT_EQ(engine.result, probe.hasFailed() ? qve_OutOfMemory : qve_Ok);
        if (engine.result != qve_Ok)
            return;
        int const reset = qveReset(engine.handle);
        EXPECT_EQ(reset, probe.hasFailed() ? qve_OutOfMemory : qve_Ok);

        long const before = probe.allocations();
        qveSetDataString(engine.handle, "qve_PartialReset", "0");
        engine.cancel(noise(512, 100), noise(512, 100));
        EXPECT_EQ(probe.allocations(), before);
    });
}

} // namespace
} // namespace velora::test
