// A first host: it runs a scenario that ends in a module named "recorder", and records what arrives there.
//
//     run_scenario run_scenario.json record out.wav 5    five seconds from the microphone
//     run_scenario run_scenario.json copy out.wav        the file in.wav, which lies beside the configuration
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioToFile.h"
#include "audio/api/Owned.h"
#include "common/config/JsonConfiguration.h"
#include "common/logging/ILogger.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace {

using namespace velora::audio;
using namespace velora::common::logging;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

std::atomic<bool> gInterrupted{false};

/// The library explains each failure in its log. Some, such as a device that is unplugged, show nowhere else.
struct Log : ILogConsumer
{
    Log() { ILogger::getInstance()->setConsumer(this); }
    ~Log() override { ILogger::getInstance()->setConsumer(nullptr); }

    void consumeText(ILogModule const& module, LogLevel level, char const* text, int /*line*/) override
    {
        std::fprintf(stderr, "%s %s: %s\n", module.getName().printable(), module.getInstance().printable(), text);
        if (level == LL_ERROR)
            ++errors;
    }

    std::atomic<int> errors{0};
};

bool fail(char const* what, char const* subject)
{
    std::fprintf(stderr, "run_scenario: %s: %s\n", what, subject);
    return false;
}

/// Records until the stream ends, the time is up, or the user presses Ctrl-C.
bool record(IAudioToFile& recorder, char const* file, Seconds limit)
{
    Log const log;
    if (recorder.start(file, FT_WAV, FM_OVERWRITE) != RC_OK)
        return fail("cannot start recording to", file);

    // One thread waits for the end of the stream, and this one may cut that wait short.
    auto const begin = Clock::now();
    auto finished = std::async(std::launch::async, [&] { return recorder.stop(SM_STREAM_FINISHED); });
    bool ended = false;
    while (!ended && !gInterrupted && Clock::now() - begin < limit)
        ended = finished.wait_for(10ms) == std::future_status::ready;

    bool const undisturbed = log.errors == 0;
    bool const cutShort = !ended && recorder.stop(SM_NOW) == RC_OK;
    bool const written = finished.get() == RC_OK || cutShort;
    return (undisturbed && written) || fail("the recording is incomplete", file);
}

bool run(char const* configFile, char const* scenario, char const* file, Seconds limit)
{
    auto const configuration = velora::common::JsonConfiguration::fromFile(configFile);
    IAudioManager* const manager = IAudioManager::getInstance();
    if (manager == nullptr || manager->configure(&configuration) != RC_OK)
        return fail("cannot use the configuration", configFile);

    // The host creates its own modules first. The manager creates the others when a scenario needs them.
    IAudioToFile* created = nullptr;
    if (IAudioToFile::create("recorder", created) != RC_OK)
        return fail("cannot create the module", "recorder");
    Owned<IAudioToFile> const recorder(created);

    if (manager->activateScenario(scenario) != RC_OK)
        return fail("cannot activate the scenario", scenario);
    bool const recorded = record(*recorder, file, limit);
    if (manager->deActivateScenario(scenario) != RC_OK)
        return fail("cannot deactivate the scenario", scenario);
    return recorded;
}

} // namespace

int main(int argc, char** argv)
{
    char* rest = nullptr;
    Seconds const limit(argc == 5 ? std::strtod(argv[4], &rest) : HUGE_VAL);
    if (argc != 4 && !(argc == 5 && *rest == '\0' && limit.count() > 0)) {
        std::fputs("usage: run_scenario CONFIG.json SCENARIO OUT.wav [SECONDS]\n", stderr);
        return EXIT_FAILURE;
    }

    std::signal(SIGINT, [](int) { gInterrupted = true; });
    bool const succeeded = run(argv[1], argv[2], argv[3], limit);

    // The manager goes last, when the host's modules are gone.
    return IAudioManager::deleteInstance() == RC_OK && succeeded ? EXIT_SUCCESS : EXIT_FAILURE;
}
