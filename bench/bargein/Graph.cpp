/*
 * Prepares the host's configuration and plays one dialogue turn through the real audio library.
 * hostGraph swaps in the engine's settings; runTurn expects the finished graph.json in its folder,
 * next to the sounds, and writes its recording there. The turn is paced by a meter that counts the
 * audio that has passed, with the clock only as a limit for a stream that stalls. Failed steps
 * throw, and the destructors then take the modules, the manager and the log consumer down in that
 * order.
 */
#include "bench/bargein/Graph.h"

#include "audio/api/IAudioInputFromFile.h"
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/IAudioToFile.h"
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
#include "bench/bargein/Recogniser.h"
#include "bench/bargein/Signals.h"
#include "common/config/JsonConfiguration.h"
#include "common/logging/ILogger.h"

#include <cjson/cJSON.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace velora::bench {
namespace {

using namespace audio;
using dialogue::Room;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// The configuration's "rms_interval" of "user_meter".
constexpr double kMeterInterval = 0.08;

void require(bool ok, std::string const& what)
{
    if (!ok)
        throw std::runtime_error("cannot " + what);
}

void require(ResultCode result, std::string const& what)
{
    // Adds the library's code to the message, as in "cannot start recording (5)".
    require(result == RC_OK, what + " (" + std::to_string(result) + ")");
}

/// Counts the library's errors, and shows its errors and warnings.
class Log final : private common::logging::ILogConsumer
{
public:
    // The logger is handed this object's address, hence no copies, and the destructor takes it
    // back.
    Log() { common::logging::ILogger::getInstance()->setConsumer(this); }
    ~Log() override { common::logging::ILogger::getInstance()->setConsumer(nullptr); }
    Log(Log const&) = delete;
    Log& operator=(Log const&) = delete;

    int errors() const { return errors_; }

private:
    void consumeText(common::logging::ILogModule const& module, common::logging::LogLevel level, char const* text,
                     int /*line*/) override
    {
        // A lower level is more severe, so this drops what is less urgent than a warning. Warnings
        // are shown but do not count as errors.
        if (level > common::logging::LL_WARNING)
            return;
        std::fprintf(stderr, "%s %s: %s\n", module.getName().printable(), module.getInstance().printable(), text);
        if (level <= common::logging::LL_ERROR)
            ++errors_;
    }

    // Atomic, since the library may log from threads of its own while the turn is running.
    std::atomic<int> errors_{0};
};

/// How much audio has passed an analysis module. Unlike the time of day, it waits for a stream that is held up.
class Meter final : public IAudioPropertyListener
{
public:
    void announceRmsValues(Array<int> const& /*values*/) const override { ++reports_; }

    // Ten reports make 0.8 s. The figure is right only while the constant equals the interval in
    // the configuration.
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
        // Set before the call, so that the destructor does not delete a second time when the
        // deletion fails and the caller throws.
        deleted_ = true;
        return IAudioManager::deleteInstance();
    }

private:
    bool deleted_ = false;
};

// Expects Module::create to take the name, the extra arguments and last the pointer to fill in.
// The module gets its owner only after the result has been checked.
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
    // The condition is tested before the deadline, so one that is already met succeeds however
    // late it is. An exception is the only sign of a timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("no audio came while ") + what);
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace

std::string hostGraph(std::string const& text, fs::path const& engineSettings)
{
    std::unique_ptr<cJSON, void (*)(cJSON*)> const graph(cJSON_Parse(text.c_str()), cJSON_Delete);
    cJSON* const modules = cJSON_GetObjectItemCaseSensitive(graph.get(), "module_config");
    // Text that is not valid JSON ends here too: cJSON then gives null, the lookup in null gives
    // null, and null is not an array.
    if (!cJSON_IsArray(modules))
        throw std::runtime_error("the graph has no \"module_config\"");
    auto const moduleWith = [modules](char const* key, char const* value) {
        cJSON* item = nullptr;
        // The first module that matches is taken. A key that is absent or not a string is no
        // match.
        cJSON_ArrayForEach(item, modules)
        {
            cJSON const* const member = cJSON_GetObjectItemCaseSensitive(item, key);
            if (cJSON_IsString(member) && std::string(member->valuestring) == value)
                return item;
        }
        throw std::runtime_error(std::string("the graph has no module whose ") + key + " is " + value);
    };

    cJSON* const enhancement = moduleWith("type", "SpeechSignalEnhancement");
    // cJSON allows the same key twice and finds the first, so adding without deleting would leave
    // the old setting in force. Deleting a key that is absent does nothing.
    cJSON_DeleteItemFromObjectCaseSensitive(enhancement, "bsd_file");
    // An absolute path stays valid whatever folder the graph is read from.
    cJSON_AddStringToObject(enhancement, "bsd_file", fs::absolute(engineSettings).c_str());

    std::unique_ptr<char, void (*)(void*)> const printed(cJSON_Print(graph.get()), std::free);
    return printed.get();
}

sTurn runTurn(fs::path const& folder, std::vector<dialogue::sReflection> const& echoPath, Samples const& noise,
              std::optional<sUserPart> const& user, char const* prompt, double promptSeconds)
{
    // Made first and so destroyed last, which lets it catch what the library logs while the
    // manager is being deleted.
    Log const log;
    auto const configuration = common::JsonConfiguration::fromFile((folder / "graph.json").c_str());
    ManagerInstance instance;
    IAudioManager* const manager = IAudioManager::getInstance();
    // A missing manager is turned into a result code, so that both failures go through the same
    // check.
    require(manager != nullptr ? manager->configure(&configuration) : RC_OUT_OF_MEMORY, "configure the manager");
    fs::path const recordingFile = folder / "recording.wav";

    sTurn turn;
    {
        // Listeners come first, since they must outlive their modules.
        Meter const promptMeter;
        Meter const userMeter;
        Room room(*manager, echoPath, noise);
        Owned<IAudioInputFromFile> const promptPlayer = create<IAudioInputFromFile>("prompt");
        Owned<IAudioVolumeControl> const volume = create<IAudioVolumeControl>("volume");
        Owned<IAudioSignalAnalysis> const promptAnalysis = create<IAudioSignalAnalysis>("prompt_meter", &promptMeter);
        Owned<IAudioSignalAnalysis> const userAnalysis = create<IAudioSignalAnalysis>("user_meter", &userMeter);
        Owned<IAudioToFile> const recorder = create<IAudioToFile>("recorder");
        require(volume->setVolume(kVolume), "set the volume");
        bool const withPrompt = prompt != nullptr;
        // A file is loaded in either case, but without a prompt talk_over_prompt is never
        // activated below.
        require(promptPlayer->setFile((folder / (withPrompt ? prompt : "speech.wav")).c_str()), "load the prompt");
        // The user is cued before any scenario starts, so that no audio can pass before the cue is
        // in place.
        if (user)
            room.cueUser(*user->speech, user->cue, dialogue::Seconds(user->delay));

        // The reference channel wants the microphone to run before the prompt does.
        require(manager->activateScenario("talk_over"), "activate talk_over");
        require(recorder->start(recordingFile.c_str(), FT_WAV, FM_OVERWRITE), "start recording");
        // The first report shows that audio is flowing through the graph. The limit of 30 s is
        // time on the clock.
        waitUntil("opening the microphone", 30, [&] { return userMeter.seconds() > 0; });

        // The longest that either wait may take on the clock: a prompt of 12 s and a user of 20 s
        // give 62 s.
        double const patience = promptSeconds + (user ? user->speech->length().count() : 0) + 30;
        if (withPrompt) {
            require(manager->activateScenario("talk_over_prompt"), "activate talk_over_prompt");
            // The end is set in metered audio, so a stream that is held up is waited for and not
            // cut short. From 1.2 s on the meter, a prompt of 12 s ends the wait at 13.7 s, which
            // the 172nd report reaches.
            double const end = userMeter.seconds() + promptSeconds + 0.5;
            waitUntil("playing the prompt", patience, [&] { return userMeter.seconds() >= end; });
        } else {
            waitUntil("listening to the user", patience, [&] { return room.userIsDone(); });
            // Taken only once the user is done, so that another half second of audio still gets
            // into the recording.
            double const end = userMeter.seconds() + 0.5;
            waitUntil("listening to the user", patience, [&] { return userMeter.seconds() >= end; });
        }
        // The recorder stops while audio still flows; then the scenarios go in the reverse order
        // of their start.
        require(recorder->stop(SM_NOW), "finish the recording");
        if (withPrompt)
            require(manager->deActivateScenario("talk_over_prompt"), "deactivate talk_over_prompt");
        require(manager->deActivateScenario("talk_over"), "deactivate talk_over");
        // Has to be fetched here, as the room goes at the end of this block.
        turn.capture = room.lastCapture();
    }
    // The block above has released the room and the modules by now, so nothing still uses the
    // manager.
    require(instance.remove(), "delete the manager");
    // Checked after the deletion, so that errors logged during the shutdown fail the turn as well.
    require(log.errors() == 0, "run the turn without errors in the library's log");

    turn.recording = readSound(recordingFile);
    // The recogniser works at one fixed rate, so a graph that records at another is refused here.
    require(turn.recording.rate == Recogniser::kRate, "record at 16000 Hz");
    return turn;
}

} // namespace velora::bench
