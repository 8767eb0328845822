#include "bench/bargein/Measure.h"

#include "bench/bargein/Graph.h"
#include "bench/bargein/Offline.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace velora::bench {
namespace {

/// How far into a prompt with the user silent a canceller is taken to have learned the room.
constexpr double kLearnedAfter = 5;
constexpr double kUserSilentSeconds = 15;
/// With the speaker silent, the user starts after the engine has heard a little of the room's noise.
constexpr double kPromptSilentDelay = 1.5;
/// Longer than any turn, so that the room's noise never repeats within one.
constexpr double kNoiseSeconds = 60;

/// The same turn's microphone with all of its sound that is not echo, the room's own noise, turned in sign.
sSound noiseTurned(sTracks const& tracks)
{
    Samples const& microphone = tracks.microphone.samples;
    Samples const& echo = tracks.echo.samples;
    Samples turned(microphone.size());
    for (std::size_t n = 0; n < turned.size() && n < echo.size(); ++n)
        turned[n] = static_cast<short>(std::clamp(2 * echo[n] - microphone[n], -32768, 32767));
    return {tracks.microphone.rate, std::move(turned)};
}

/// The echo that a canceller leaves of a silent user's turn, without the room's own noise, which is no echo and which
/// a canceller need not remove: at -20 dB that noise lies only 31 dB under the echo. Half the sum of its outputs for
/// the microphone and for the microphone with that noise turned in sign, as far as it passes the noise unchanged.
double reductionDb(sTracks const& tracks, sSound const& output, sSound const& outputTurned)
{
    sSound left{output.rate, Samples(output.samples.size())};
    for (std::size_t n = 0; n < left.samples.size() && n < outputTurned.samples.size(); ++n)
        left.samples[n] = static_cast<short>((output.samples[n] + outputTurned.samples[n]) / 2);
    double const from = tracks.promptAt + kLearnedAfter;
    return levelDb(tracks.echo, from, tracks.promptEnd) - levelDb(left, from, tracks.promptEnd);
}

/// How far into the turn the user started: the room says the voice from its first sample on.
double userStartOf(dialogue::sCapture const& capture, sSound const& voice)
{
    auto const firstSound = [](Samples const& samples) {
        return std::find_if(samples.begin(), samples.end(), [](short sample) { return sample != 0; }) - samples.begin();
    };
    auto const heard = firstSound(capture.user.samples);
    if (heard == static_cast<std::ptrdiff_t>(capture.user.samples.size()))
        throw std::runtime_error("cannot hear the user in the room");
    return static_cast<double>(heard - firstSound(scaled(voice.samples, dialogue::Room::kUserGain))) / kRoomRate;
}

} // namespace

void measureOffline(sMaterial const& material, sCondition const& condition, Pool& pool, sConditionResult& result)
{
    std::vector<dialogue::sReflection> const path = echoPath(condition.level, condition.tail, condition.direct);
    sSound const& prompt = material.prompts.of(condition.prompt);
    sUserSpeech const user{&material.speech.voice, condition.start};
    sTracks const tracks =
        hearTurn(prompt, path, roomNoise(kRoomNoises[condition.noise], material.userDb, kNoiseSeconds), &user);
    sCancelled const engine = cancelWithEngine(material.engineSettings, tracks.microphone, tracks.reference);
    sCancelled const speex = cancelWithSpeex(material.shape, tracks.microphone, tracks.reference);

    std::vector<sSpan> const spans = utterances(material.speech, tracks.promptAt + condition.start, material.cutting);
    std::vector<sSpan> const quiet = promptOnly(spans, tracks.promptAt, tracks.promptEnd + condition.echoMs() / 1000.0);
    result.condition = condition;
    scoreLater(pool, std::make_shared<sSound const>(engine.output), material.speech, spans, quiet, result.engine.score);
    scoreLater(pool, std::make_shared<sSound const>(speex.output), material.speech, spans, quiet, result.speex.score);
    result.engine.cpuUsPerFrame = engine.cpuUsPerFrame;
    result.speex.cpuUsPerFrame = speex.cpuUsPerFrame;

    auto const opening = static_cast<std::ptrdiff_t>(kUserSilentSeconds * kRoomRate) / kRoomChunk * kRoomChunk;
    sSound const openingOnly{kRoomRate, Samples(prompt.samples.begin(), prompt.samples.begin() + opening)};
    sTracks const silent = hearTurn(openingOnly, path, {}, nullptr);
    sSound const turned = noiseTurned(silent);
    sCancelled const engineSilent = cancelWithEngine(material.engineSettings, silent.microphone, silent.reference);
    sCancelled const speexSilent = cancelWithSpeex(material.shape, silent.microphone, silent.reference);
    result.engine.echoReductionDb = reductionDb(
        silent, engineSilent.output, cancelWithEngine(material.engineSettings, turned, silent.reference).output);
    result.speex.echoReductionDb =
        reductionDb(silent, speexSilent.output, cancelWithSpeex(material.shape, turned, silent.reference).output);

    keep(material, condition.name(),
         {{"microphone", &tracks.microphone},
          {"reference", &tracks.reference},
          {"engine", &engine.output},
          {"speex", &speex.output},
          {"user_silent_microphone", &silent.microphone},
          {"user_silent_engine", &engineSilent.output},
          {"user_silent_speex", &speexSilent.output}});
}

void measurePromptSilent(sMaterial const& material, int noise, Pool& pool, sPromptSilentResult& result)
{
    sUserSpeech const user{&material.speech.voice, kPromptSilentDelay};
    sTracks const tracks =
        hearTurn({kRoomRate, {}}, {}, roomNoise(kRoomNoises[noise], material.userDb, kNoiseSeconds), &user);
    sCancelled const engine = cancelWithEngine(material.engineSettings, tracks.microphone, tracks.reference);
    std::vector<sSpan> const spans =
        utterances(material.speech, tracks.promptAt + kPromptSilentDelay, material.cutting);
    keep(material, std::string("promptSilent/noise:") + kRoomNoises[noise].name,
         {{"microphone", &tracks.microphone}, {"engine", &engine.output}});

    // From the half second on: the engine has begun to learn the noise.
    double const from = tracks.promptAt;
    double const to = tracks.promptAt + kPromptSilentDelay - 0.1;
    result.noise = noise;
    result.noiseReductionDb = levelDb(tracks.microphone, from, to) - levelDb(engine.output, from, to);
    scoreLater(pool, std::make_shared<sSound const>(tracks.microphone), material.speech, spans, {}, result.microphone);
    scoreLater(pool, std::make_shared<sSound const>(engine.output), material.speech, spans, {}, result.engine);
}

void measureGraph(sMaterial const& material, sCondition const& condition, Pool& pool, sPathFigures& figures)
{
    sSound const& prompt = material.prompts.of(condition.prompt);
    double const promptSeconds = prompt.length().count();
    std::string const file = std::string(promptName(condition.prompt)) + ".wav";
    sTurn const turn = runTurn(material.folder.path(), echoPath(condition.level, condition.tail, condition.direct),
                               roomNoise(kRoomNoises[condition.noise], material.userDb, kNoiseSeconds),
                               sUserPart{&material.speech.voice, dialogue::Room::eCue::PromptBegins, condition.start},
                               file.c_str(), promptSeconds);
    double const promptAt = userStartOf(turn.capture, material.speech.voice) - condition.start;
    sTracks const tracks = tracksOf(turn.capture, promptAt, promptAt + promptSeconds);
    // The graph's recording starts where the graph started to deliver, which is not where the room started to hear.
    sSound const recording = shifted(turn.recording, lagOf(turn.recording, tracks.user));
    keep(material, "graph/" + condition.name(),
         {{"microphone", &tracks.microphone}, {"reference", &tracks.reference}, {"graph", &recording}});

    std::vector<sSpan> const spans = utterances(material.speech, promptAt + condition.start, material.cutting);
    std::vector<sSpan> const quiet = promptOnly(spans, promptAt, tracks.promptEnd + condition.echoMs() / 1000.0);
    scoreLater(pool, std::make_shared<sSound const>(recording), material.speech, spans, quiet, figures.score);
}

} // namespace velora::bench
