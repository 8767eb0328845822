/*
 * Exercises the life of the one audio manager and its configuration: concurrent first access,
 * deletion and renewal, versions, and the lookup of module parts. The two platform functions
 * defined here keep a counter that shows whether a manager is alive, and can be told to fail. The
 * tests build on the fixture from Node.h and compare return codes with logged texts and journal
 * entries. A manager takes one configuration object for its whole life, so changing to another one
 * means deleting the instance first.
 */
#include "audio/api/IDiagnosis.h"
#include "audio/config/IAudioModuleConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/runtime/Version.h"
#include "common/config/JsonConfiguration.h"
#include "platform/audio/Audio.h"
#include "tests/audio/manager/Node.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/Wait.h"

#include <future>

namespace {

// Initializations minus uninitializations: 1 while a manager is alive, 0 without one. It is atomic
// because several threads may ask for the manager at once.
std::atomic<int> gAudioUsers{0};
// Zero makes the initialization below report failure. The value outlives a test, so whoever sets
// it has to put 1 back.
std::atomic<int> gInitializeResult{1};

} // namespace

int Vantrel_PAL_Audio_Initialize()
{
    // The count rises even when the result reports failure.
    ++gAudioUsers;
    return gInitializeResult;
}

int Vantrel_PAL_Audio_Uninitialize()
{
    --gAudioUsers;
    return 1;
}

namespace velora::test {
namespace {

using namespace audio;
using common::JsonConfiguration;
using testing::ElementsAre;

std::string const kScenario = chain("X", {"a", "b"});
std::string const kModule = R"({"name": "m", "type": "AudioSignalAnalysis"})";

using Instance = GraphTest;

TEST_F(Instance, ThreadsThatAskAtOnceGetTheSameOne)
{
    Event go;
    std::vector<std::future<IAudioManager*>> askers(4);
    for (auto& asker : askers)
        asker = std::async(std::launch::async, [&] { return go.wait(), IAudioManager::getInstance(); });
    // Releases the waiting threads together, so that their calls compete with each other.
    go.set();
    for (auto& asker : askers)
        EXPECT_EQ(asker.get(), &manager());
    EXPECT_EQ(gAudioUsers, 1);
}

TEST_F(Instance, ANewOneStartsAfreshAndWorksWithoutDevices)
{
    ASSERT_EQ(configure({kScenario}), RC_OK);
    ASSERT_EQ(IAudioManager::deleteInstance(), RC_OK);
    // With nothing left to delete the call still succeeds, and the counter stays at 0 instead of
    // dropping to -1.
    EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);
    EXPECT_EQ(gAudioUsers, 0);

    gInitializeResult = 0;
    // Registering the nodes is what creates the new manager, so the failing result has to be in
    // place before this line and may be reset right after it.
    addNodes("ab");
    gInitializeResult = 1;
    EXPECT_TRUE(run({kScenario}));
    EXPECT_THAT(log.errors(),
                ElementsAre("con(): Vantrel_PAL_Audio_Initialize() failed, access to audio devices might be blocked"));
}

TEST_F(Instance, DeletionEndsAllScenariosButIsRefusedWhileTheHostHasModules)
{
    addNodes("abcd");
    ASSERT_TRUE(run({kScenario, chain("Y", {"c", "d"})}));
    ASSERT_EQ(manager().prepareScenarios(names("X")), RC_OK); // hides the active X
    Journal::take();

    // The deletion is refused because the nodes are still registered, yet both active scenarios
    // have ended by then, including the hidden X.
    EXPECT_EQ(IAudioManager::deleteInstance(), RC_ERROR);
    EXPECT_THAT(Journal::take(), ElementsAre("-b", "-d"));
    EXPECT_TRUE(log.has("deleteInstance():Active audio source providers found."));
    EXPECT_TRUE(log.has("deleteInstance():Active audio sink providers found."));
    // A node is a source provider and a sink provider, so each of the two lists names it once.
    EXPECT_EQ(log.count("deleteInstance():Still registered provider \"c\""), 2);
    EXPECT_EQ(manager().activateScenario("Y"), RC_OK);
}

TEST_F(Instance, VersionsNeedNoInstance)
{
    String label;
    // The old entries have to be replaced, not appended to: one component remains below.
    Array<String> components = names("stale", "entries");
    String engine;
    ASSERT_EQ(IAudioManager::getVersions(label, components), RC_OK);
    ASSERT_EQ(IDiagnosis::getVersion(engine), RC_OK);
    EXPECT_EQ(gAudioUsers, 0);
    EXPECT_THAT(toVector(components), ElementsAre(engine));
    EXPECT_THAT(engine.printable(), testing::StartsWith("QVE Version"));
    EXPECT_THAT(version::Info::asString.printable(),
                testing::MatchesRegex(std::string(label.view()) + " velora::audio [0-9a-fA-F]{40}"));

    failEachAllocation([](HeapProbe&) {
        // In each round the outcome is all or nothing: either the call succeeds and the text
        // changes, or it fails and the text stays as it was.
        String version = common::StringConst("untouched");
        ResultCode const rc = IDiagnosis::getVersion(version);
        EXPECT_EQ(rc == RC_OK, version != "untouched");
    });
}

using Configuration = GraphTest;

TEST_F(Configuration, AFailedAttemptSaysWhyAndACorrectedOneCanFollow)
{
    auto const broken = JsonConfiguration::fromText("{");
    EXPECT_TRUE(refused(manager().configure(nullptr), "configure(): Invalid argument passed"));
    EXPECT_TRUE(
        refused(manager().configure(&broken),
                "configure(): cannot retrieve ConfigPool from IConfiguration object. Invalid syntax of JSON files?"));
    // An empty list and a list without a usable entry are told apart by their messages.
    EXPECT_TRUE(refused(configure({}), "configure(): No audio_scenario found."));
    EXPECT_TRUE(refused(configure({"{}"}), "configure(): No valid audio_scenario found."));
    EXPECT_TRUE(refused(configure({kScenario, kScenario}),
                        "configure(): cannot have multiple audio_scenario objects with the same name \"X\"."));
    EXPECT_TRUE(refused(configure({kScenario}, {kModule, kModule}),
                        "configure(): cannot have multiple module_config objects with the same name \"m\"."));
    // The failed attempts above left nothing behind: the manager still counts as not configured.
    EXPECT_TRUE(
        refused(manager().activateScenario("X"),
                "getAudioScenarioConfig_(): audio_scenario \"X\" requested but AudioManager is not yet configured!"));

    // One valid scenario is enough. Invalid entries are skipped with a warning that gives their
    // index from zero: scenario 0 and module 1.
    EXPECT_EQ(configure({"{}", kScenario}, {kModule, R"({"name": "n"})"}), RC_OK);
    EXPECT_THAT(log.warnings(), ElementsAre("configure(): invalid audio_scenario found (scenario 0).",
                                            R"(Found invalid module_config using JSON config: {"name":"n"})",
                                            "configure(): invalid module_config found (module 1)."));
}

TEST_F(Configuration, OnlyTheSameOneIsAcceptedAgain)
{
    auto const first = JsonConfiguration::fromText((R"({"audio_scenario": [)" + kScenario + "]}").c_str());
    ASSERT_EQ(manager().configure(&first), RC_OK);
    EXPECT_EQ(manager().configure(&first), RC_OK);
    // A different object is refused even though it holds the same scenario.
    EXPECT_TRUE(refused(configure({kScenario}),
                        "configure(): Audio Manager is already configured. Configuration only once allowed"));
}

TEST_F(Configuration, ModulesLookUpTheirPartEvenWhileItIsBeingSet)
{
    IAudioManagerInternal const& internal = *getAudioManager();
    SharedPtr<IAudioModuleConfig> config;
    EXPECT_FALSE(internal.getFullPath("f").isValid());
    EXPECT_TRUE(
        refused(internal.getAudioModuleConfig("m", config, false),
                "getAudioModuleConfig(): module_config for \"m\" requested but AudioManager is not yet configured!"));

    auto const lookUp = [&] {
        SharedPtr<IAudioModuleConfig> found;
        // Polls until the configuration has arrived; failures before that are expected.
        return eventually([&] { return internal.getAudioModuleConfig("m", found, true) == RC_OK; }) &&
               found->toAudioSignalAnalysis() != nullptr;
    };
    auto one = std::async(std::launch::async, lookUp);
    auto other = std::async(std::launch::async, lookUp);
    EXPECT_EQ(configure({kScenario}, {kModule}), RC_OK);
    EXPECT_TRUE(one.get() && other.get());
    // Neither thread saw a manager that was configured but did not know its modules yet.
    EXPECT_EQ(log.count("Unknown module_config"), 0);

    log.clear();
    EXPECT_EQ(internal.getFullPath("f"), String(folder.path().c_str()) + "/f");
    // With false as last argument an unknown name fails without a log entry; with true the same
    // failure is logged as an error.
    EXPECT_EQ(internal.getAudioModuleConfig("n", config, false), RC_ERROR);
    EXPECT_THAT(log.errors(), ElementsAre());
    EXPECT_TRUE(refused(internal.getAudioModuleConfig("n", config, true),
                        "getAudioModuleConfig(): Unknown module_config requested: \"n\"!"));
}

TEST_F(Configuration, TheJsonOfAModuleIsLoggedAndCutWhenLong)
{
    // Written without spaces because the log shows the JSON in compact form. It has 52 + 600 + 2 =
    // 654 characters, so it is cut to 509 and three dots, 512 in all.
    std::string const json = R"({"name":"m","type":"AudioSignalAnalysis","comment":")" + std::string(600, 'x') + "\"}";
    ASSERT_EQ(configure({kScenario}, {json}), RC_OK);
    // Raised after configure(), so that the lookup's own line is the one captured.
    log.setLevel(common::logging::LL_INFO);
    SharedPtr<IAudioModuleConfig> config;
    ASSERT_EQ(getAudioManager()->getAudioModuleConfig("m", config, true), RC_OK);
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_EQ(log.lines()[0].text, "Creating audio module using JSON config: " + json.substr(0, 509) + "...");
}

} // namespace
} // namespace velora::test
