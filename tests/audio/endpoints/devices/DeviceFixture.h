#pragma once

#include "common/config/IApplicationCallback.h"
#include "common/config/JsonConfiguration.h"
#include "tests/devices/ScriptedDevices.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/Wait.h"

namespace velora::test {

constexpr int kRate = 16000;
constexpr int kFrames = 160;

/// A base of its own, so that all this outlasts the manager and its modules.
struct sHardware : common::IApplicationCallback
{
    /// The host's answer when a configuration asks for the device's name.
    common::ResultCode getValue(common::String const& /*key*/, common::String& value) override
    {
        value = chosenDevice.load();
        return common::RC_OK;
    }

    /// Moves the time on, one wake-up of the only watchdog after the other.
    void pass(int milliseconds)
    {
        constexpr int kWakeUpInterval = 250;
        ASSERT_TRUE(clock.waitForSleepers(1));
        for (; milliseconds > 0; milliseconds -= kWakeUpInterval) {
            clock.advance(kWakeUpInterval);
            ASSERT_TRUE(clock.waitForSleepers(1));
        }
    }

    ManualClock clock;
    ScriptedMicrophone microphone{"card"};
    ScriptedSpeaker speaker{"card"};
    ScriptedMicrophone otherMicrophone{"other"};
    ScriptedSpeaker otherSpeaker{"other"};
    std::atomic<char const*> chosenDevice{"card"};
};

class DeviceTest : protected sHardware, public ManagerTest
{
protected:
    /// Configures the scenario "s" from `source` to `sink`, of which "device" is a mono device of that type with three
    /// buffers and the further `keys`, and activates it.
    common::ResultCode activate(std::string const& source, std::string const& sink, std::string const& type,
                                std::string const& keys)
    {
        configureDevice(source, sink, type, keys);
        return manager().activateScenario("s");
    }

    void configureDevice(std::string const& source, std::string const& sink, std::string const& type,
                         std::string const& keys)
    {
        std::string const text = R"({"audio_scenario": [)" + chain("s", {source, sink}) +
                                 R"(], "module_config": [{"name": "device", "type": ")" + type +
                                 R"(", "device_name": {"callback": "name"}, "buffer_count": 3, )" + keys +
                                 formatJson(kRate, kFrames) + "}]}";
        auto const configuration = common::JsonConfiguration::fromText(text.c_str(), folder.path().c_str(), this);
        EXPECT_EQ(manager().configure(&configuration), common::RC_OK);
    }
};

/// The `index`th package of a stream of numbered samples.
inline Samples package(int index)
{
    return numbered(kFrames, index * kFrames);
}

} // namespace velora::test
