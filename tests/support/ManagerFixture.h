#pragma once

#include "audio/api/IAudioManager.h"
#include "audio/stream/AudioFormat.h"
#include "tests/support/Containers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

namespace velora::test {

inline audio::AudioFormat pcm(int rate, int samplesPerChannel, int channels = 1)
{
    return {audio::AudioFormat::SAMPLES_PCM16, rate, samplesPerChannel, channels};
}

/// The JSON member "audio_format".
std::string formatJson(int rate, int samplesPerChannel, int channels = 1);

/// One "audio_scenario" object; each path is a source and a sink.
std::string scenario(std::string const& name, std::vector<std::pair<std::string, std::string>> const& paths);

/// One "audio_scenario" object that joins the modules in a row.
std::string chain(std::string const& name, std::vector<std::string> const& modules);

/// A test with a manager of its own. The manager must be deletable at the end, so the test's modules must be gone by
/// then: locals and members of a derived fixture are.
class ManagerTest : public testing::Test
{
protected:
    ~ManagerTest() override;

    static audio::IAudioManager& manager() { return *audio::IAudioManager::getInstance(); }

    /// Takes lists of JSON objects. File names start from `folder`.
    common::ResultCode configure(std::vector<std::string> const& scenarios,
                                 std::vector<std::string> const& modules = {});

    /// Configures the scenarios and activates them in that order.
    testing::AssertionResult run(std::vector<std::string> const& scenarios,
                                 std::vector<std::string> const& modules = {});

    LogCapture log;
    TempDir folder;
};

} // namespace velora::test
