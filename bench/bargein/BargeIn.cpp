#include "bench/bargein/BargeIn.h"

#include "bench/bargein/Cancellers.h"
#include "bench/bargein/Check.h"
#include "bench/bargein/Graph.h"
#include "bench/bargein/Offline.h"
#include "bench/bargein/Results.h"
#include "bench/bargein/Tables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velora::bench {
namespace {

namespace fs = std::filesystem;

/// How far into a prompt with the user silent a canceller is taken to have learned the room.
constexpr double kLearnedAfter = 5;
constexpr double kUserSilentSeconds = 15;
/// With the speaker silent, the user starts after the engine has heard a little of the room's noise.
constexpr double kPromptSilentDelay = 1.5;
/// Longer than any turn, so that the room's noise never repeats within one.
constexpr double kNoiseSeconds = 60;

// The material

std::string readText(fs::path const& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    if (!(text << stream.rdbuf()))
        throw std::runtime_error("cannot read " + file.string());
    return text.str();
}

class Folder
{
public:
    Folder()
    {
        std::string name = fs::temp_directory_path() / "zq_bargein.XXXXXX";
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot create a folder in " + fs::temp_directory_path().string());
        path_ = name;
    }
    ~Folder() { fs::remove_all(path_); }
    Folder(Folder const&) = delete;
    Folder& operator=(Folder const&) = delete;

    fs::path const& path() const { return path_; }

private:
    fs::path path_;
};

/// What every run shares: made once, on the first run.
struct sMaterial
{
    sBargeInOptions options;
    std::string engineSettings;
    sFrameAndTail shape;
    sCutting cutting;
    Folder folder; ///< holds the graph and the prompts
    sSpeech speech;
    sPrompts prompts;
    double userDb; ///< the user's speech level at the microphone
};

sBargeInOptions gOptions;
std::unique_ptr<sMaterial> gMaterial;
sResults gResults;
std::map<std::string, sPathFigures> gGraphRuns;
std::mutex gResultsMutex;

sMaterial const& material()
{
    if (gMaterial)
        return *gMaterial;
    auto made = std::make_unique<sMaterial>();
    made->options = gOptions;
    made->engineSettings = readText(gOptions.engineSettings);
    made->shape = frameAndTailOf(made->engineSettings);
    std::string const graph = readText(gOptions.graph);
    made->cutting = cuttingOf(graph, static_cast<double>(made->shape.frame) / made->shape.rate);
    fs::path const& folder = made->folder.path();
    std::ofstream(folder / "graph.json") << hostGraph(graph, gOptions.engineSettings);
    made->speech = readSpeech();
    made->prompts = makePrompts(folder);
    writeSound(folder / "music.wav", made->prompts.music);
    writeSound(folder / "noise.wav", made->prompts.noise);
    made->userDb = activeLevelDb(made->speech.voice) + 20 * std::log10(dialogue::Room::kUserGain);
    gMaterial = std::move(made);
    return *gMaterial;
}

void keep(sMaterial const& stuff, std::string const& name,
          std::vector<std::pair<char const*, sSound const*>> const& sounds)
{
    if (stuff.options.keep.empty())
        return;
    std::string flat = name;
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '/' || c == ':'; }, '_');
    fs::path const folder = stuff.options.keep / flat;
    fs::create_directories(folder);
    for (auto const& [file, sound] : sounds)
        writeSound(folder / (std::string(file) + ".wav"), *sound);
}

// The conditions without the clock

/// Runs each job on one of `threads` threads, each with a recogniser of its own; rethrows the first failure.
void runOnThreads(int threads, std::vector<std::function<void(Recogniser&)>> const& jobs)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    std::vector<std::thread> workers;
    for (int n = 0; n < std::min<int>(threads, static_cast<int>(jobs.size())); ++n) {
        workers.emplace_back([&] {
            try {
                Recogniser recogniser;
                for (std::size_t job = next++; job < jobs.size(); job = next++)
                    jobs[job](recogniser);
            } catch (...) {
                std::lock_guard const lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next = jobs.size();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

double reductionDb(sTracks const& tracks, sSound const& output)
{
    double const from = tracks.promptAt + kLearnedAfter;
    return levelDb(tracks.echo, from, tracks.promptEnd) - levelDb(output, from, tracks.promptEnd);
}

sConditionResult measureOffline(sMaterial const& stuff, sCondition const& condition, Recogniser& recogniser)
{
    std::vector<dialogue::sReflection> const path = echoPath(condition.level, condition.tail, condition.direct);
    sSound const& prompt = stuff.prompts.of(condition.prompt);
    sUserSpeech const user{&stuff.speech.voice, condition.start};
    sTracks const tracks =
        hearTurn(prompt, path, roomNoise(kRoomNoises[condition.noise], stuff.userDb, kNoiseSeconds), &user);
    sCancelled const engine = cancelWithEngine(stuff.engineSettings, tracks.microphone, tracks.reference);
    sCancelled const speex = cancelWithSpeex(stuff.shape, tracks.microphone, tracks.reference);

    std::vector<sSpan> const spans = utterances(stuff.speech, tracks.promptAt + condition.start, stuff.cutting);
    std::vector<sSpan> const quiet = promptOnly(spans, tracks.promptAt, tracks.promptEnd + condition.echoMs() / 1000.0);
    sConditionResult result{condition, {}, {}, std::nullopt};
    result.engine.score = score(recogniser, engine.output, stuff.speech, spans, quiet);
    result.speex.score = score(recogniser, speex.output, stuff.speech, spans, quiet);
    result.engine.cpuUsPerFrame = engine.cpuUsPerFrame;
    result.speex.cpuUsPerFrame = speex.cpuUsPerFrame;

    auto const opening = static_cast<std::ptrdiff_t>(kUserSilentSeconds * kRoomRate) / kRoomChunk * kRoomChunk;
    sSound const openingOnly{kRoomRate, Samples(prompt.samples.begin(), prompt.samples.begin() + opening)};
    sTracks const silent = hearTurn(openingOnly, path, {}, nullptr);
    sCancelled const engineSilent = cancelWithEngine(stuff.engineSettings, silent.microphone, silent.reference);
    sCancelled const speexSilent = cancelWithSpeex(stuff.shape, silent.microphone, silent.reference);
    result.engine.echoReductionDb = reductionDb(silent, engineSilent.output);
    result.speex.echoReductionDb = reductionDb(silent, speexSilent.output);

    keep(stuff, condition.name(),
         {{"microphone", &tracks.microphone},
          {"reference", &tracks.reference},
          {"engine", &engine.output},
          {"speex", &speex.output},
          {"user_silent_microphone", &silent.microphone},
          {"user_silent_engine", &engineSilent.output},
          {"user_silent_speex", &speexSilent.output}});
    return result;
}

sPromptSilentResult measurePromptSilent(sMaterial const& stuff, int noise, Recogniser& recogniser)
{
    sUserSpeech const user{&stuff.speech.voice, kPromptSilentDelay};
    sTracks const tracks =
        hearTurn({kRoomRate, {}}, {}, roomNoise(kRoomNoises[noise], stuff.userDb, kNoiseSeconds), &user);
    sCancelled const engine = cancelWithEngine(stuff.engineSettings, tracks.microphone, tracks.reference);
    std::vector<sSpan> const spans = utterances(stuff.speech, tracks.promptAt + kPromptSilentDelay, stuff.cutting);
    keep(stuff, std::string("promptSilent/noise:") + kRoomNoises[noise].name,
         {{"microphone", &tracks.microphone}, {"engine", &engine.output}});

    // The engine's noise estimate has had half a second.
    double const from = tracks.promptAt;
    double const to = tracks.promptAt + kPromptSilentDelay - 0.1;
    return {noise, score(recogniser, tracks.microphone, stuff.speech, spans, {}),
            score(recogniser, engine.output, stuff.speech, spans, {}),
            levelDb(tracks.microphone, from, to) - levelDb(engine.output, from, to)};
}

std::vector<sCondition> chosenConditions(sBargeInOptions const& options)
{
    std::regex const pattern(options.conditions);
    std::vector<sCondition> chosen;
    for (sCondition const& condition : grid(options.fullGrid)) {
        bool const inPart = options.part == "all" || (options.part == "tune") == condition.tune;
        if (inPart && std::regex_search(condition.name(), pattern))
            chosen.push_back(condition);
    }
    return chosen;
}

void runOffline(benchmark::State& state)
{
    sMaterial const& stuff = material();
    std::vector<sCondition> const conditions = chosenConditions(stuff.options);
    sResults results;
    results.words = wordCount(stuff.speech.transcript);
    results.conditions.resize(conditions.size());
    results.promptSilent.resize(kRoomNoises.size());

    std::vector<std::function<void(Recogniser&)>> jobs;
    for (std::size_t n = 0; n < conditions.size(); ++n) {
        jobs.emplace_back([&, n](Recogniser& recogniser) {
            results.conditions[n] = measureOffline(stuff, conditions[n], recogniser);
        });
    }
    for (std::size_t n = 0; n < kRoomNoises.size(); ++n) {
        jobs.emplace_back([&, n](Recogniser& recogniser) {
            results.promptSilent[n] = measurePromptSilent(stuff, static_cast<int>(n), recogniser);
        });
    }
    runOnThreads(stuff.options.threads, jobs);

    int engineErrors = 0;
    int speexErrors = 0;
    for (sConditionResult const& result : results.conditions) {
        engineErrors += result.engine.score.utteranceErrors;
        speexErrors += result.speex.score.utteranceErrors;
    }
    state.counters["conditions"] = static_cast<double>(conditions.size());
    state.counters["engine"] = engineErrors;
    state.counters["speex"] = speexErrors;
    std::lock_guard const lock(gResultsMutex);
    gResults = std::move(results);
}

// The graph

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

sPathFigures measureGraph(sMaterial const& stuff, sCondition const& condition)
{
    sSound const& prompt = stuff.prompts.of(condition.prompt);
    double const promptSeconds = prompt.length().count();
    std::string const file = std::string(promptName(condition.prompt)) + ".wav";
    sTurn const turn = runTurn(stuff.folder.path(), echoPath(condition.level, condition.tail, condition.direct),
                               roomNoise(kRoomNoises[condition.noise], stuff.userDb, kNoiseSeconds),
                               sUserPart{&stuff.speech.voice, dialogue::Room::eCue::PromptBegins, condition.start},
                               file.c_str(), promptSeconds);
    double const promptAt = userStartOf(turn.capture, stuff.speech.voice) - condition.start;
    sTracks const tracks = tracksOf(turn.capture, promptAt, promptAt + promptSeconds);
    // The graph's recording starts where the graph started to deliver, which is not where the room started to hear.
    sSound const recording = shifted(turn.recording, lagOf(turn.recording, tracks.user));
    keep(stuff, "graph/" + condition.name(),
         {{"microphone", &tracks.microphone}, {"reference", &tracks.reference}, {"graph", &recording}});

    std::vector<sSpan> const spans = utterances(stuff.speech, promptAt + condition.start, stuff.cutting);
    std::vector<sSpan> const quiet = promptOnly(spans, promptAt, tracks.promptEnd + condition.echoMs() / 1000.0);
    Recogniser recogniser;
    return {score(recogniser, recording, stuff.speech, spans, quiet), NAN, NAN};
}

/// Runs `measure()` as the benchmark `name`. One that cannot produce its figures fails, and says why.
template <class Measure>
void add(std::string const& name, Measure measure)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [measure](benchmark::State& state) {
                                     try {
                                         for ([[maybe_unused]] auto const iteration : state)
                                             measure(state);
                                     } catch (std::exception const& failure) {
                                         state.SkipWithError(failure.what());
                                     }
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
}

/// The results, with the graph's runs beside the conditions that they belong to.
sResults joined()
{
    std::lock_guard const lock(gResultsMutex);
    sResults results = gResults;
    for (sConditionResult& result : results.conditions) {
        if (auto const run = gGraphRuns.find(result.condition.name()); run != gGraphRuns.end())
            result.graph = run->second;
    }
    return results;
}

} // namespace

void registerBargeIn(sBargeInOptions const& options)
{
    if (options.part != "all" && options.part != "tune" && options.part != "check")
        throw std::invalid_argument("the part is \"tune\", \"check\" or \"all\"");
    if (options.threads < 1)
        throw std::invalid_argument("at least one thread");
    gOptions = options;
    std::vector<sCondition> const conditions = chosenConditions(options);
    if (conditions.empty())
        throw std::invalid_argument("no condition of the grid is chosen");

    add("bargeIn/offline", runOffline);
    for (sCondition const& condition : conditions) {
        if (!condition.inDefault)
            continue;
        add("bargeIn/graph/" + condition.name(), [condition](benchmark::State& state) {
            sPathFigures const figures = measureGraph(material(), condition);
            state.counters["graph"] = figures.score.utteranceErrors;
            std::lock_guard const lock(gResultsMutex);
            gGraphRuns[condition.name()] = figures;
        });
    }
}

void printBargeInTables()
{
    sResults const results = joined();
    if (!results.conditions.empty())
        printTables(results, gMaterial->shape.tail * 1000 / gMaterial->shape.rate);
}

bool checkBargeIn()
{
    sResults const results = joined();
    if (results.conditions.empty()) {
        std::printf("check: nothing was run to check\n");
        return false;
    }
    return check(results, gMaterial->shape.tail * 1000 / gMaterial->shape.rate);
}

} // namespace velora::bench
