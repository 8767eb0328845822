// A dialogue of two turns, as a host would run it. The graphs are in dialogue.json.
//
//     dialogue dialogue.json FOLDER              in a simulated room; checks the recordings
//     dialogue dialogue.json FOLDER --devices    on the sound card, with you as the user
#include "audio/api/IAudioInputFromFile.h"
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/IAudioToFile.h"
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
#include "common/config/JsonConfiguration.h"
#include "examples/dialogue/Checks.h"
#include "examples/dialogue/Console.h"
#include "examples/dialogue/Require.h"
#include "examples/dialogue/Room.h"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace dialogue {
namespace {

using namespace velora::audio;
using namespace std::chrono_literals;
using std::filesystem::path;

constexpr char const* kSystemVoice = "en-us";
constexpr char const* kUserVoice = "en+f3";

constexpr char const* kWelcome = "Welcome to the navigation system. Please tell me where you would like to go, or "
                                 "choose one of your recent destinations from the list on the screen.";
constexpr char const* kRequest = "Take me to the central station, <break time='600ms'/> by the river, "
                                 "<break time='600ms'/> and avoid the motorway.";
constexpr char const* kQuestion = "Shall I start the route guidance now?";
constexpr char const* kAnswer = "Yes please, and find me a car park.";

template <class Module, class... Arguments>
Owned<Module> create(char const* name, Arguments... arguments)
{
    Module* module = nullptr;
    require(Module::create(name, arguments..., module), std::string("create the module ") + name);
    return Owned<Module>(module);
}

/// The host creates the modules that it wants to operate, under the names that the scenarios use. The manager creates
/// the others when a scenario needs them.
class Host
{
public:
    Host(IAudioManager& manager, path folder) : manager_(manager), folder_(std::move(folder))
    {
        require(volume_->setVolume(70), "set the volume");
    }

    /// Turn 1: the microphone is open during the prompt, and the enhancement takes the prompt's echo out of it.
    void listenDuring(char const* text, path const& recording)
    {
        std::printf("Turn 1: the user talks over the prompt\n");
        Seconds const length = loadPrompt_(text, "welcome.wav");

        // The reference channel wants the microphone to run before the prompt does. A recorder starts its source when
        // it is started, and a speaker when it is connected.
        activate_("talk_over");
        require(recorder_->start(recording.c_str(), FT_WAV, FM_OVERWRITE), "start recording");
        Seconds const idle = userMeter_.passed();
        waitUntil_("opening the microphone", [&] { return userMeter_.passed() > idle; });

        activate_("talk_over_prompt");
        Seconds const end = userMeter_.passed() + length + 500ms;
        waitUntil_("playing the prompt, and recording without its echo", [&] { return userMeter_.passed() >= end; });

        require(recorder_->stop(SM_NOW), "finish the recording");
        deactivate_("talk_over_prompt");
        deactivate_("talk_over");
    }

    /// Turn 2: the microphone opens when the prompt has been played, and closes when the user has finished.
    void listenAfter(char const* text, path const& recording, path const& uncutRecording)
    {
        std::printf("Turn 2: the user answers after the prompt\n");
        loadPrompt_(text, "question.wav");

        // Here the prompt goes first: the prompt sync leaves a microphone alone that was started before it.
        Seconds const idle = promptMeter_.passed();
        activate_("answer");
        activate_("answer_prompt");
        waitUntil_("starting the prompt", [&] { return promptMeter_.passed() > idle; });

        // The distributor's master output starts the stream, so it comes last.
        require(uncutRecorder_->start(uncutRecording.c_str(), FT_WAV, FM_OVERWRITE), "start recording");
        require(recorder_->start(recording.c_str(), FT_WAV, FM_OVERWRITE), "start recording");

        // The segmentation ends the stream. One thread waits for that, and this one may cut the wait short.
        auto stopped = std::async(std::launch::async, [this] { return recorder_->stop(SM_STREAM_FINISHED); });
        if (!showLevels("playing the prompt, then recording until the user falls silent", promptMeter_, userMeter_,
                        [&] { return stopped.wait_for(0s) == std::future_status::ready; }))
            recorder_->stop(SM_NOW);
        require(stopped.get(), "finish the recording");
        require(uncutRecorder_->stop(SM_NOW), "finish the recording");

        deactivate_("answer_prompt");
        deactivate_("answer");
    }

private:
    Seconds loadPrompt_(char const* text, char const* name)
    {
        std::printf("  system: \"%s\"\n", text);
        path const file = folder_ / name;
        Seconds const length = synthesize(text, kSystemVoice, file).length();
        require(prompt_->setFile(file.c_str()), "load " + file.string());
        return length;
    }

    void activate_(std::string const& name) { require(manager_.activateScenario(name.c_str()), "activate " + name); }

    void deactivate_(std::string const& name)
    {
        require(manager_.deActivateScenario(name.c_str()), "deactivate " + name);
    }

    void waitUntil_(char const* what, std::function<bool()> const& done)
    {
        if (!showLevels(what, promptMeter_, userMeter_, done))
            throw std::runtime_error(std::string("no audio came while ") + what);
    }

    IAudioManager& manager_;
    path const folder_;

    // Listeners come first, since they must outlive their modules.
    Meter promptMeter_;
    Meter userMeter_;

    Owned<IAudioInputFromFile> const prompt_ = create<IAudioInputFromFile>("prompt");
    Owned<IAudioVolumeControl> const volume_ = create<IAudioVolumeControl>("volume");
    Owned<IAudioSignalAnalysis> const promptAnalysis_ = create<IAudioSignalAnalysis>("prompt_meter", &promptMeter_);
    Owned<IAudioSignalAnalysis> const userAnalysis_ = create<IAudioSignalAnalysis>("user_meter", &userMeter_);
    Owned<IAudioToFile> const recorder_ = create<IAudioToFile>("recorder");
    Owned<IAudioToFile> const uncutRecorder_ = create<IAudioToFile>("uncut_recorder");
};

struct sRecordings
{
    path talkOver;
    path answer;
    path uncutAnswer;
};

void runOnDevices(IAudioManager& manager, path const& folder, sRecordings const& recordings)
{
    Host host(manager, folder);
    host.listenDuring(kWelcome, recordings.talkOver);
    host.listenAfter(kQuestion, recordings.answer, recordings.uncutAnswer);
}

bool runInRoom(IAudioManager& manager, path const& folder, sRecordings const& recordings)
{
    // A module of the host takes the place of a configured one with the same name.
    Room room(manager);
    Host host(manager, folder);

    room.cueUser(synthesize(kRequest, kUserVoice, folder / "user_request.wav"), Room::eCue::PromptBegins, 1s);
    host.listenDuring(kWelcome, recordings.talkOver);
    sCapture const first = room.lastCapture();

    room.cueUser(synthesize(kAnswer, kUserVoice, folder / "user_answer.wav"), Room::eCue::PromptEnds, 700ms);
    host.listenAfter(kQuestion, recordings.answer, recordings.uncutAnswer);
    sCapture const second = room.lastCapture();

    std::printf("Results\n");
    bool passed = checkTalkOver(first, readWav(recordings.talkOver));
    passed &= checkAnswer("the recording", second, readWav(recordings.answer));
    passed &= checkAnswer("the uncut one", second, readWav(recordings.uncutAnswer));
    return passed;
}

bool run(char const* configFile, path const& folder, bool onDevices)
{
    auto const configuration = velora::common::JsonConfiguration::fromFile(configFile);
    IAudioManager* const manager = IAudioManager::getInstance();
    require(manager != nullptr ? manager->configure(&configuration) : RC_OUT_OF_MEMORY, "configure the manager");

    std::filesystem::create_directories(folder);
    sRecordings const recordings{folder / "turn1.wav", folder / "turn2.wav", folder / "turn2_uncut.wav"};
    bool passed = true;
    if (onDevices)
        runOnDevices(*manager, folder, recordings);
    else
        passed = runInRoom(*manager, folder, recordings);

    std::printf("Recordings\n");
    for (path const& file : {recordings.talkOver, recordings.answer, recordings.uncutAnswer})
        std::printf("  %4.1f s  %s\n", readWav(file).length().count(), file.c_str());
    return passed;
}

} // namespace
} // namespace dialogue

int main(int argc, char** argv)
{
    bool const onDevices = argc == 4 && std::string(argv[3]) == "--devices";
    if (argc != 3 && !onDevices) {
        std::fputs("usage: dialogue CONFIG.json FOLDER [--devices]\n", stderr);
        return EXIT_FAILURE;
    }

    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    dialogue::Log const log;
    bool passed = false;
    try {
        // Absolute, because the library takes a prompt's relative name to start from the configuration's folder.
        passed = dialogue::run(argv[1], std::filesystem::absolute(argv[2]), onDevices);
    } catch (std::exception const& failure) {
        std::fprintf(stderr, "dialogue: %s\n", failure.what());
    }

    // The manager goes last, when the host's modules are gone.
    passed &= velora::audio::IAudioManager::deleteInstance() == velora::audio::RC_OK;
    passed &= log.errors() == 0;
    std::printf("%s, with %d errors in the log\n", passed ? "Passed" : "FAILED", log.errors());
    return passed ? EXIT_SUCCESS : EXIT_FAILURE;
}
