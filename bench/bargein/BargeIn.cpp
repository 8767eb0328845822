#include "bench/bargein/BargeIn.h"

#include "audio/api/IAudioInputFromFile.h"
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/IAudioToFile.h"
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
#include "bench/bargein/Audio.h"
#include "bench/bargein/Cancellers.h"
#include "bench/bargein/Recogniser.h"
#include "common/config/JsonConfiguration.h"
#include "common/logging/ILogger.h"
#include "examples/dialogue/Room.h"

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velora::bench {
namespace {

using namespace audio;
using dialogue::Room;
using dialogue::sCapture;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifndef ZQ_READ_SPEECH
#define ZQ_READ_SPEECH "/usr/share/pocketsphinx/test/data/librivox"
#endif

/// Five sentences of a novel read by a person, 71 words, with their transcripts.
constexpr char const* kReadSpeech = ZQ_READ_SPEECH;
constexpr double kPauseBetweenSentences = 0.3;

constexpr int kRoomRate = dialogue::kRate;
constexpr int kRoomChunk = dialogue::kChunkLength;

/// The host sets the prompt's volume as the demo does.
constexpr int kVolume = 70;
constexpr char const* kSystemVoice = "en-us";
constexpr char const* kPrompt =
    "Welcome to the navigation system. Please tell me where you would like to go, or choose one of your recent "
    "destinations from the list on the screen. You can say an address, the name of a place, or a category such as "
    "petrol station, restaurant or car park. To hear the traffic news for your route, say traffic. To change the "
    "voice of the guidance, or the units of distance, say settings. If you would like to avoid motorways, toll roads "
    "or ferries, tell me before the route is calculated. For help at any time, say help, and I will explain what you "
    "can do. Where would you like to go today?";

/// How far into a prompt with the user silent an echo canceller is taken to have converged.
constexpr double kConvergedAfter = 5;
constexpr double kUserSilentSeconds = 12;

/// The configuration's "rms_interval" of "user_meter".
constexpr double kMeterInterval = 0.08;

// The conditions

struct sEchoPath
{
    int delayMs;
    int tailMs;

    std::string name() const { return "path:" + std::to_string(delayMs + tailMs) + "ms"; }
    std::string title() const { return std::to_string(delayMs) + "+" + std::to_string(tailMs) + " ms"; }
};

constexpr std::array kEchoPaths{sEchoPath{20, 100}, sEchoPath{30, 150}};
constexpr std::array kEchoLevels{0, 6};     ///< dB above the user
constexpr std::array kUserStarts{0.5, 6.0}; ///< seconds into the prompt

struct sCondition
{
    sEchoPath path;
    int echoDb;

    std::string name() const { return path.name() + "/echo:" + std::to_string(echoDb) + "dB"; }
};

/// A delay, then a reverberant tail that dies away by 60 dB and carries as much energy as the direct sound. Each
/// path's samples are always the same.
std::vector<double> impulseResponse(sEchoPath const& path)
{
    int const delay = path.delayMs * kRoomRate / 1000;
    int const tail = path.tailMs * kRoomRate / 1000;
    std::minstd_rand generator(static_cast<unsigned>(path.delayMs * 1000 + path.tailMs));
    std::normal_distribution<double> reflection;

    std::vector<double> response(static_cast<std::size_t>(delay + tail));
    response[delay] = 1;
    double tailEnergy = 0;
    for (int n = 1; n < tail; ++n) {
        response[delay + n] = reflection(generator) * std::pow(10.0, -3.0 * n / tail);
        tailEnergy += response[delay + n] * response[delay + n];
    }
    for (int n = 1; n < tail; ++n)
        response[delay + n] /= std::sqrt(tailEnergy);
    return response;
}

Samples convolve(Samples const& signal, std::vector<double> const& response, std::size_t length)
{
    std::vector<double> sum(std::min(length, signal.size()) + response.size());
    for (std::size_t n = 0; n < std::min(length, signal.size()); ++n) {
        for (std::size_t k = 0; k < response.size(); ++k)
            sum[n + k] += signal[n] * response[k];
    }
    Samples out(sum.size());
    std::transform(sum.begin(), sum.end(), out.begin(),
                   [](double x) { return static_cast<short>(std::clamp(std::lround(x), -32768L, 32767L)); });
    return out;
}

// The material

struct sSpeech
{
    sSound voice; ///< at the room's rate
    std::string transcript;
};

sSpeech readSpeech()
{
    fs::path const folder = kReadSpeech;
    std::ifstream ids(folder / "fileids");
    std::ifstream lines(folder / "transcription");
    if (!ids || !lines)
        throw std::runtime_error("cannot find the read speech in " + folder.string());

    std::map<std::string, std::string> transcripts;
    for (std::string line; std::getline(lines, line);) {
        auto const open = line.rfind('(');
        auto const close = line.rfind(')');
        auto const begin = line.find("<s>");
        auto const end = line.find("</s>");
        if (open == std::string::npos || close < open || begin == std::string::npos || end < begin)
            throw std::runtime_error("cannot read the transcript line \"" + line + "\"");
        transcripts[line.substr(open + 1, close - open - 1)] = line.substr(begin + 3, end - begin - 3);
    }

    sSound voice{Recogniser::kRate, {}};
    std::string transcript;
    for (std::string id; ids >> id;) {
        sSound const sentence = readSound(folder / (id + ".wav"));
        if (sentence.rate != Recogniser::kRate || transcripts.count(id) == 0)
            throw std::runtime_error("no 16000 Hz recording with a transcript for " + id);
        voice.samples.insert(voice.samples.end(), sentence.samples.begin(), sentence.samples.end());
        voice.samples.resize(voice.samples.size() + static_cast<std::size_t>(kPauseBetweenSentences * voice.rate));
        transcript += transcripts[id];
    }
    if (voice.samples.empty())
        throw std::runtime_error("no read speech in " + folder.string());

    sSound atRoomRate = resample(voice, kRoomRate);
    std::istringstream words(transcript);
    std::string normalised;
    for (std::string word; words >> word;)
        normalised += (normalised.empty() ? "" : " ") + word;
    return {std::move(atRoomRate), normalised};
}

/// What every run shares: made once, on the first run.
struct sMaterial
{
    sBargeInOptions options;
    std::string engineSettings;
    sFrameAndTail shape;
    fs::path folder; ///< holds the graph and the prompts
    sSpeech speech;
    sSound prompt;
    std::map<std::string, std::vector<Room::sReflection>> echoPaths; ///< scaled to each condition's level
};

std::string readText(fs::path const& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    if (!(text << stream.rdbuf()))
        throw std::runtime_error("cannot read " + file.string());
    return text.str();
}

/// The graph as the demo configures it, with the engine's settings from `engineSettings`.
std::string hostGraph(std::string const& text, fs::path const& engineSettings)
{
    std::unique_ptr<cJSON, void (*)(cJSON*)> const graph(cJSON_Parse(text.c_str()), cJSON_Delete);
    cJSON* const modules = cJSON_GetObjectItemCaseSensitive(graph.get(), "module_config");
    if (!cJSON_IsArray(modules))
        throw std::runtime_error("the graph has no \"module_config\"");
    auto const moduleWith = [modules](char const* key, char const* value) {
        cJSON* item = nullptr;
        cJSON_ArrayForEach(item, modules)
        {
            cJSON const* const member = cJSON_GetObjectItemCaseSensitive(item, key);
            if (cJSON_IsString(member) && std::string(member->valuestring) == value)
                return item;
        }
        throw std::runtime_error(std::string("the graph has no module whose ") + key + " is " + value);
    };

    cJSON* const enhancement = moduleWith("type", "SpeechSignalEnhancement");
    cJSON_DeleteItemFromObjectCaseSensitive(enhancement, "bsd_file");
    cJSON_AddStringToObject(enhancement, "bsd_file", fs::absolute(engineSettings).c_str());

    std::unique_ptr<char, void (*)(void*)> const printed(cJSON_Print(graph.get()), std::free);
    return printed.get();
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

sBargeInOptions gOptions;
std::unique_ptr<Folder> gFolder;
std::unique_ptr<sMaterial> gMaterial;

sMaterial const& material()
{
    if (gMaterial)
        return *gMaterial;

    auto made = std::make_unique<sMaterial>();
    made->options = gOptions;
    made->engineSettings = readText(gOptions.engineSettings);
    made->shape = frameAndTailOf(made->engineSettings);
    gFolder = std::make_unique<Folder>();
    made->folder = gFolder->path();

    std::ofstream(made->folder / "graph.json") << hostGraph(readText(gOptions.graph), gOptions.engineSettings);

    made->speech = readSpeech();
    made->prompt = dialogue::synthesize(kPrompt, kSystemVoice, made->folder / "prompt.wav");
    if (made->prompt.rate != kRoomRate)
        throw std::runtime_error("espeak-ng speaks at another rate than the room's");

    // With the user silent only the prompt's opening is needed, and a prompt that is played to its end leaves no
    // announced chunks behind.
    auto const openingChunks = static_cast<std::size_t>(kUserSilentSeconds * kRoomRate / kRoomChunk);
    sSound const opening{
        kRoomRate, Samples(made->prompt.samples.begin(), made->prompt.samples.begin() + openingChunks * kRoomChunk)};
    writeSound(made->folder / "opening.wav", opening);

    // The echo of the prompt as played, at its speech level, is as loud as the user's speech, or louder.
    constexpr double kMeasuredSeconds = 10;
    double const userDb = activeLevelDb(made->speech.voice) + 20 * std::log10(Room::kUserGain);
    Samples const played = scaled(made->prompt.samples, kVolume / 100.0);
    for (sEchoPath const& path : kEchoPaths) {
        std::vector<double> const response = impulseResponse(path);
        sSound const echo{kRoomRate, convolve(played, response, kMeasuredSeconds * kRoomRate)};
        double const echoDb = activeLevelDb(echo);
        for (int const level : kEchoLevels) {
            double const gain = std::pow(10.0, (userDb + level - echoDb) / 20);
            std::vector<Room::sReflection> reflections;
            for (std::size_t delay = 0; delay < response.size(); ++delay) {
                if (response[delay] != 0)
                    reflections.push_back({static_cast<int>(delay), gain * response[delay]});
            }
            made->echoPaths[sCondition{path, level}.name()] = std::move(reflections);
        }
    }
    gMaterial = std::move(made);
    return *gMaterial;
}

// The host

void require(bool ok, std::string const& what)
{
    if (!ok)
        throw std::runtime_error("cannot " + what);
}

void require(ResultCode result, std::string const& what)
{
    require(result == RC_OK, what + " (" + std::to_string(result) + ")");
}

/// Counts the library's errors, and shows its errors and warnings.
class Log final : private common::logging::ILogConsumer
{
public:
    Log() { common::logging::ILogger::getInstance()->setConsumer(this); }
    ~Log() override { common::logging::ILogger::getInstance()->setConsumer(nullptr); }
    Log(Log const&) = delete;
    Log& operator=(Log const&) = delete;

    int errors() const { return errors_; }

private:
    void consumeText(common::logging::ILogModule const& module, common::logging::LogLevel level, char const* text,
                     int /*line*/) override
    {
        if (level > common::logging::LL_WARNING)
            return;
        std::fprintf(stderr, "%s %s: %s\n", module.getName().printable(), module.getInstance().printable(), text);
        if (level <= common::logging::LL_ERROR)
            ++errors_;
    }

    std::atomic<int> errors_{0};
};

/// How much audio has passed an analysis module. Unlike the time of day, it waits for a stream that is held up.
class Meter final : public IAudioPropertyListener
{
public:
    void announceRmsValues(Array<int> const& /*values*/) const override { ++reports_; }

    double seconds() const { return reports_.load() * kMeterInterval; }

private:
    mutable std::atomic<int> reports_{0};
};

/// Deletes the manager's instance when it goes, also after a failed step, so that the next run starts afresh.
class ManagerInstance
{
public:
    ManagerInstance() = default;
    ~ManagerInstance()
    {
        if (!deleted_)
            IAudioManager::deleteInstance();
    }
    ManagerInstance(ManagerInstance const&) = delete;
    ManagerInstance& operator=(ManagerInstance const&) = delete;

    ResultCode remove()
    {
        deleted_ = true;
        return IAudioManager::deleteInstance();
    }

private:
    bool deleted_ = false;
};

template <class Module, class... Arguments>
Owned<Module> create(char const* name, Arguments... arguments)
{
    Module* module = nullptr;
    require(Module::create(name, arguments..., module), std::string("create the module ") + name);
    return Owned<Module>(module);
}

void waitUntil(char const* what, double seconds, std::function<bool()> const& done)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("no audio came while ") + what);
        std::this_thread::sleep_for(10ms);
    }
}

struct sTurn
{
    sCapture capture;
    sSound recording; ///< what the graph delivered, at 16000 Hz
};

struct sUserPart
{
    Room::eCue cue;
    double delay;
};

/// The demo's first turn: the microphone opens, then the prompt of `promptSeconds` in `promptFile` plays to its end;
/// the user talks as cued. With no prompt file the speaker never plays, and the turn lasts until the user has finished.
sTurn runTurn(sMaterial const& material, std::vector<Room::sReflection> const& echoPath, std::optional<sUserPart> user,
              char const* promptFile, double promptSeconds)
{
    Log const log;
    auto const configuration = common::JsonConfiguration::fromFile((material.folder / "graph.json").c_str());
    ManagerInstance instance;
    IAudioManager* const manager = IAudioManager::getInstance();
    require(manager != nullptr ? manager->configure(&configuration) : RC_OUT_OF_MEMORY, "configure the manager");
    fs::path const recordingFile = material.folder / "recording.wav";

    sTurn turn;
    {
        // Listeners come first, since they must outlive their modules.
        Meter const promptMeter;
        Meter const userMeter;
        Room room(*manager, echoPath);
        Owned<IAudioInputFromFile> const prompt = create<IAudioInputFromFile>("prompt");
        Owned<IAudioVolumeControl> const volume = create<IAudioVolumeControl>("volume");
        Owned<IAudioSignalAnalysis> const promptAnalysis = create<IAudioSignalAnalysis>("prompt_meter", &promptMeter);
        Owned<IAudioSignalAnalysis> const userAnalysis = create<IAudioSignalAnalysis>("user_meter", &userMeter);
        Owned<IAudioToFile> const recorder = create<IAudioToFile>("recorder");
        require(volume->setVolume(kVolume), "set the volume");
        bool const withPrompt = promptFile != nullptr;
        require(prompt->setFile((material.folder / (withPrompt ? promptFile : "prompt.wav")).c_str()),
                "load the prompt");
        if (user)
            room.cueUser(material.speech.voice, user->cue, dialogue::Seconds(user->delay));

        // The reference channel wants the microphone to run before the prompt does.
        require(manager->activateScenario("talk_over"), "activate talk_over");
        require(recorder->start(recordingFile.c_str(), FT_WAV, FM_OVERWRITE), "start recording");
        waitUntil("opening the microphone", 30, [&] { return userMeter.seconds() > 0; });

        double const patience = promptSeconds + material.speech.voice.length().count() + 30;
        if (withPrompt) {
            require(manager->activateScenario("talk_over_prompt"), "activate talk_over_prompt");
            double const end = userMeter.seconds() + promptSeconds + 0.5;
            waitUntil("playing the prompt", patience, [&] { return userMeter.seconds() >= end; });
        } else {
            waitUntil("listening to the user", patience, [&] { return room.userIsDone(); });
            double const end = userMeter.seconds() + 0.5;
            waitUntil("listening to the user", patience, [&] { return userMeter.seconds() >= end; });
        }
        require(recorder->stop(SM_NOW), "finish the recording");
        if (withPrompt)
            require(manager->deActivateScenario("talk_over_prompt"), "deactivate talk_over_prompt");
        require(manager->deActivateScenario("talk_over"), "deactivate talk_over");
        turn.capture = room.lastCapture();
    }
    require(instance.remove(), "delete the manager");
    require(log.errors() == 0, "run the turn without errors in the library's log");

    turn.recording = readSound(recordingFile);
    require(turn.recording.rate == Recogniser::kRate, "record at 16000 Hz");
    return turn;
}

// The measurements

/// Recognises each sound on a thread of its own, and counts its word errors.
std::vector<int> wordErrorsOf(std::vector<sSound const*> const& sounds, std::string const& transcript)
{
    std::vector<std::future<int>> errors(sounds.size());
    std::transform(sounds.begin(), sounds.end(), errors.begin(), [&transcript](sSound const* sound) {
        return std::async(std::launch::async, [sound, &transcript] {
            Recogniser recogniser;
            return wordErrors(transcript, recogniser.transcribe(*sound));
        });
    });
    std::vector<int> counts(errors.size());
    std::transform(errors.begin(), errors.end(), counts.begin(), [](std::future<int>& count) { return count.get(); });
    return counts;
}

struct sTracks
{
    sSound user;
    sSound microphone;
    sSound reference;
    sSound echo;
};

sTracks tracksOf(sCapture const& capture)
{
    return {resample(capture.user, Recogniser::kRate), resample(capture.microphone, Recogniser::kRate),
            resample(capture.played, Recogniser::kRate), resample(capture.echo, Recogniser::kRate)};
}

void keep(sMaterial const& material, std::string const& name,
          std::vector<std::pair<char const*, sSound const*>> const& sounds)
{
    if (material.options.keep.empty())
        return;
    std::string flat = name;
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '/' || c == ':'; }, '_');
    fs::path const folder = material.options.keep / flat;
    fs::create_directories(folder);
    for (auto const& [file, sound] : sounds)
        writeSound(folder / (std::string(file) + ".wav"), *sound);
}

/// A run's figures by their counters' names.
using Figures = std::map<std::string, double>;

/// Every run's, by the benchmark's name, for the table.
std::map<std::string, std::vector<Figures>> gRuns;

Figures measureBargeIn(sMaterial const& stuff, std::string const& name, sCondition const& condition, double start)
{
    double const needed = start + stuff.speech.voice.length().count() + 0.5;
    require(stuff.prompt.length().count() >= needed, "play the user's speech over the prompt: the prompt is too short");

    sTurn const turn = runTurn(stuff, stuff.echoPaths.at(condition.name()), sUserPart{Room::eCue::PromptBegins, start},
                               "prompt.wav", stuff.prompt.length().count());
    sTracks const tracks = tracksOf(turn.capture);
    sCancelled const engine = cancelWithEngine(stuff.engineSettings, tracks.microphone, tracks.reference);
    sCancelled const speex = cancelWithSpeex(stuff.shape, tracks.microphone, tracks.reference);
    std::vector<int> const errors = wordErrorsOf(
        {&tracks.user, &tracks.microphone, &turn.recording, &engine.output, &speex.output}, stuff.speech.transcript);
    keep(stuff, name,
         {{"user", &tracks.user},
          {"microphone", &tracks.microphone},
          {"reference", &tracks.reference},
          {"graph", &turn.recording},
          {"engine", &engine.output},
          {"speex", &speex.output}});
    return {{"words", wordCount(stuff.speech.transcript)},
            {"clean", errors[0]},
            {"mic", errors[1]},
            {"graph", errors[2]},
            {"engine", errors[3]},
            {"speex", errors[4]},
            {"echo_user_dB", activeLevelDb(turn.capture.echo) - activeLevelDb(turn.capture.user)},
            {"engine_us", engine.cpuUsPerFrame},
            {"speex_us", speex.cpuUsPerFrame}};
}

Figures measureUserSilent(sMaterial const& stuff, std::string const& name, sCondition const& condition)
{
    sTurn const turn =
        runTurn(stuff, stuff.echoPaths.at(condition.name()), std::nullopt, "opening.wav", kUserSilentSeconds);
    sTracks const tracks = tracksOf(turn.capture);
    sCancelled const engine = cancelWithEngine(stuff.engineSettings, tracks.microphone, tracks.reference);
    sCancelled const speex = cancelWithSpeex(stuff.shape, tracks.microphone, tracks.reference);
    keep(stuff, name,
         {{"microphone", &tracks.microphone},
          {"reference", &tracks.reference},
          {"graph", &turn.recording},
          {"engine", &engine.output},
          {"speex", &speex.output}});

    Samples const& played = turn.capture.played.samples;
    auto const playing = std::find_if(played.begin(), played.end(), [](short sample) { return sample != 0; });
    require(playing != played.end(), "hear the prompt");
    double const from = static_cast<double>(playing - played.begin()) / kRoomRate + kConvergedAfter;
    double const to = tracks.echo.length().count() - 0.5;
    require(to > from + 2, "hear enough of the prompt after the canceller has converged");
    double const echoDb = levelDb(tracks.echo, from, to);
    return {{"graph_dB", echoDb - levelDb(turn.recording, from, to)},
            {"engine_dB", echoDb - levelDb(engine.output, from, to)},
            {"speex_dB", echoDb - levelDb(speex.output, from, to)}};
}

Figures measurePromptSilent(sMaterial const& stuff, std::string const& name)
{
    sTurn const turn = runTurn(stuff, Room::smallRoom(), sUserPart{Room::eCue::CaptureBegins, 0.5}, nullptr, 0);
    sTracks const tracks = tracksOf(turn.capture);
    sCancelled const speex = cancelWithSpeex(stuff.shape, tracks.microphone, tracks.reference);
    std::vector<int> const errors =
        wordErrorsOf({&turn.recording, &tracks.microphone, &speex.output}, stuff.speech.transcript);
    keep(stuff, name, {{"microphone", &tracks.microphone}, {"graph", &turn.recording}, {"speex", &speex.output}});
    return {{"graph", errors[0]}, {"mic", errors[1]}, {"speex", errors[2]}};
}

/// Runs `measure(material, name)` as the benchmark `name`. One that cannot produce its figures fails, and says why.
template <class Measure>
void add(std::string const& name, Measure measure)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [name, measure](benchmark::State& state) {
                                     try {
                                         for ([[maybe_unused]] auto const iteration : state) {
                                             Figures const figures = measure(material(), name);
                                             gRuns[name].push_back(figures);
                                             for (auto const& [counter, value] : figures)
                                                 state.counters[counter] = value;
                                         }
                                     } catch (std::exception const& failure) {
                                         state.SkipWithError(failure.what());
                                     }
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
}

std::string startName(double start)
{
    std::ostringstream text;
    text << "start:" << start << "s";
    return text.str();
}

// The table

/// The mean of a counter over the runs of a benchmark, with their range when they differ; empty without runs.
std::string cell(std::string const& benchmark, char const* counter, int decimals)
{
    auto const runs = gRuns.find(benchmark);
    if (runs == gRuns.end() || runs->second.empty())
        return "";
    double sum = 0;
    double lowest = HUGE_VAL;
    double highest = -HUGE_VAL;
    for (Figures const& figures : runs->second) {
        double const value = figures.at(counter);
        sum += value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    char text[64];
    int const length = std::snprintf(text, sizeof text, "%.*f", decimals + (runs->second.size() > 1 ? 1 : 0),
                                     sum / static_cast<double>(runs->second.size()));
    if (lowest < highest)
        std::snprintf(text + length, sizeof text - length, " (%.*f to %.*f)", decimals, lowest, decimals, highest);
    return text;
}

struct sColumn
{
    std::string title;
    std::string bargeIn;
    std::string userSilent;
};

struct sRow
{
    char const* title;
    std::string sColumn::*benchmark; ///< null for the prompt-silent run, which belongs to no condition
    char const* counter;
    int decimals;
};

void printRow(std::string const& title, std::vector<std::string> const& cells)
{
    std::printf("| %s |", title.c_str());
    for (std::string const& text : cells)
        std::printf(" %s |", text.c_str());
    std::printf("\n");
}

} // namespace

void registerBargeIn(sBargeInOptions const& options)
{
    gOptions = options;
    for (sEchoPath const& path : kEchoPaths) {
        for (int const level : kEchoLevels) {
            sCondition const condition{path, level};
            for (double const start : kUserStarts) {
                add("bargeIn/" + condition.name() + "/" + startName(start),
                    [condition, start](sMaterial const& stuff, std::string const& name) {
                        return measureBargeIn(stuff, name, condition, start);
                    });
            }
            add("userSilent/" + condition.name(), [condition](sMaterial const& stuff, std::string const& name) {
                return measureUserSilent(stuff, name, condition);
            });
        }
    }
    add("promptSilent", measurePromptSilent);
}

void printBargeInTables()
{
    std::vector<sColumn> columns;
    for (sEchoPath const& path : kEchoPaths) {
        for (int const level : kEchoLevels) {
            sCondition const condition{path, level};
            for (double const start : kUserStarts) {
                char title[96];
                std::snprintf(title, sizeof title, "echo path %s, echo %+d dB, user at %.1f s", path.title().c_str(),
                              level, start);
                sColumn column{title, "bargeIn/" + condition.name() + "/" + startName(start),
                               "userSilent/" + condition.name()};
                if (gRuns.count(column.bargeIn) + gRuns.count(column.userSilent) > 0)
                    columns.push_back(std::move(column));
            }
        }
    }
    if (columns.empty() && gRuns.count("promptSilent") > 0)
        columns.push_back({"any echo", "", ""});
    if (columns.empty())
        return;

    sRow const rows[] = {
        {"the clean voice", &sColumn::bargeIn, "clean", 0},
        {"the raw microphone", &sColumn::bargeIn, "mic", 0},
        {"through the whole graph", &sColumn::bargeIn, "graph", 0},
        {"the engine alone, given a perfect reference", &sColumn::bargeIn, "engine", 0},
        {"SpeexDSP's echo canceller and preprocessor alone, same reference, frame and tail", &sColumn::bargeIn, "speex",
         0},
        {"user silent: echo reduction through the whole graph (dB)", &sColumn::userSilent, "graph_dB", 1},
        {"user silent: echo reduction of the engine alone (dB)", &sColumn::userSilent, "engine_dB", 1},
        {"user silent: echo reduction of SpeexDSP alone (dB)", &sColumn::userSilent, "speex_dB", 1},
        {"prompt silent: word errors through the whole graph", nullptr, "graph", 0},
        {"prompt silent: word errors of the same audio without the engine", nullptr, "mic", 0},
        {"prompt silent: word errors through SpeexDSP alone", nullptr, "speex", 0},
        {"the engine's CPU time per frame (µs)", &sColumn::bargeIn, "engine_us", 0},
        {"SpeexDSP's CPU time per frame (µs)", &sColumn::bargeIn, "speex_us", 0},
        {"the echo's level above the user's, as heard (dB)", &sColumn::bargeIn, "echo_user_dB", 1},
    };

    std::printf("\nBarge-in: word errors in %d words, and what goes with them",
                wordCount(gMaterial->speech.transcript));
    std::printf("%s\n\n", gRuns.begin()->second.size() > 1 ? " (mean of the runs, and their range)" : "");
    std::vector<std::string> cells(columns.size());
    std::transform(columns.begin(), columns.end(), cells.begin(), [](sColumn const& column) { return column.title; });
    printRow("", cells);
    printRow("---", std::vector<std::string>(columns.size(), "---"));
    for (sRow const& row : rows) {
        std::transform(columns.begin(), columns.end(), cells.begin(), [&row](sColumn const& column) {
            return cell(row.benchmark == nullptr ? "promptSilent" : column.*row.benchmark, row.counter, row.decimals);
        });
        if (std::any_of(cells.begin(), cells.end(), [](std::string const& text) { return !text.empty(); }))
            printRow(row.title, cells);
    }
    std::printf("\n");
}

} // namespace velora::bench
