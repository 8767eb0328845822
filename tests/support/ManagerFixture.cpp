#include "tests/support/ManagerFixture.h"

#include "common/config/JsonConfiguration.h"

namespace velora::test {
namespace {

constexpr std::string_view kNameKey = R"("name": ")";

std::string listOf(std::vector<std::string> const& items)
{
    std::string list;
    for (std::string const& item : items)
        list += (list.empty() ? "" : ", ") + item;
    return '[' + list + ']';
}

std::string nameOf(std::string const& object)
{
    std::size_t const start = object.find(kNameKey) + kNameKey.size();
    return object.substr(start, object.find('"', start) - start);
}

} // namespace

std::string formatJson(int rate, int samplesPerChannel, int channels)
{
    return R"("audio_format": {"sample_rate": )" + std::to_string(rate) + R"(, "samples_per_channel": )" +
           std::to_string(samplesPerChannel) + R"(, "channel_count": )" + std::to_string(channels) + '}';
}

std::string scenario(std::string const& name, std::vector<std::pair<std::string, std::string>> const& paths)
{
    std::vector<std::string> texts;
    for (auto const& [source, sink] : paths)
        texts.push_back(listOf({'"' + source + '"', '"' + sink + '"'}));
    return '{' + std::string(kNameKey) + name + R"(", "audiopaths": )" + listOf(texts) + '}';
}

std::string chain(std::string const& name, std::vector<std::string> const& modules)
{
    std::vector<std::pair<std::string, std::string>> paths;
    for (std::size_t sink = 1; sink < modules.size(); ++sink)
        paths.emplace_back(modules[sink - 1], modules[sink]);
    return scenario(name, paths);
}

ManagerTest::~ManagerTest()
{
    EXPECT_EQ(audio::IAudioManager::deleteInstance(), common::RC_OK);
}

common::ResultCode ManagerTest::configure(std::vector<std::string> const& scenarios,
                                          std::vector<std::string> const& modules)
{
    std::string const text =
        R"({"audio_scenario": )" + listOf(scenarios) + R"(, "module_config": )" + listOf(modules) + '}';
    auto const configuration = common::JsonConfiguration::fromText(text.c_str(), folder.path().c_str());
    audio::IAudioManager* const instance = audio::IAudioManager::getInstance();
    return instance != nullptr ? instance->configure(&configuration) : common::RC_OUT_OF_MEMORY;
}

testing::AssertionResult ManagerTest::run(std::vector<std::string> const& scenarios,
                                          std::vector<std::string> const& modules)
{
    if (configure(scenarios, modules) != common::RC_OK)
        return testing::AssertionFailure() << "the configuration was refused";
    for (std::string const& object : scenarios) {
        if (manager().activateScenario(nameOf(object).c_str()) != common::RC_OK)
            return testing::AssertionFailure() << "could not activate " << nameOf(object);
    }
    return testing::AssertionSuccess();
}

} // namespace velora::test
