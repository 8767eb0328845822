// The modules that the manager creates, and all of the manager together under threads and without memory.
#include "audio/manager/ModuleFactory.h"
#include "tests/audio/manager/Endpoints.h"
#include "tests/audio/manager/Node.h"
#include "tests/support/HeapProbe.h"

#include <future>
#include <random>

namespace velora::test {
namespace {

using namespace audio;
using testing::ElementsAre;

/// Writes "new name" and "delete name" into the journal.
class Lifetime
{
public:
    // As a member of a module it writes its entries when the module is built and destroyed,
    // without any code in the module's own constructor or destructor.
    explicit Lifetime(char const* instanceName) : name(instanceName) { Journal::add("new " + name); }
    ~Lifetime() { Journal::add("delete " + name); }

    std::string const name;
};

// Add and Remove are pointers to members of the manager, fixed at compile time, so one class
// serves inputs and outputs alike.
template <class Endpoint, auto Add, auto Remove>
class OwnEndpoint final : public Endpoint
{
public:
    OwnEndpoint(char const* name, ResultCode& result) : lifetime_(name)
    {
        // Registers itself under its own name. The result goes back to the creator and also
        // decides whether the destructor has anything to remove.
        result = (IAudioManager::getInstance()->*Add)(name, this);
        added_ = result == RC_OK;
    }

    ~OwnEndpoint() override
    {
        // Skipped after a failed registration, when the name may belong to another module. The
        // member lifetime_ is still alive here, so its name can be used, and "delete" is written
        // after the removal.
        if (added_)
            (IAudioManager::getInstance()->*Remove)(lifetime_.name.c_str());
    }

private:
    Lifetime lifetime_;
    bool added_ = false;
};

/// The one named "faulty" fails after it has registered.
class OwnNode final : public Node
{
public:
    // The base class registers first and "new" follows. On the way out "delete" comes first, and
    // then the destructor of Node leaves the scenarios.
    OwnNode(String const& name, ResultCode& result) : Node(name.c_str(), result), lifetime_(name.c_str())
    {
        if (name == "faulty")
            result = RC_ERROR;
    }

private:
    Lifetime lifetime_;
};

using OwnInput = OwnEndpoint<Microphone, &IAudioManager::addAudioInput, &IAudioManager::removeAudioInput>;
using OwnOutput = OwnEndpoint<Speaker, &IAudioManager::addAudioOutput, &IAudioManager::removeAudioOutput>;

// Searched from the top by findModuleType() at the end. AudioSignalAnalysis has no row here, so a
// module of that type can be configured but not created.
constexpr sModuleType kTypes[]{
    factory::input<OwnInput, &IAudioModuleConfig::toDefaultAudioInput>,
    factory::output<OwnOutput, &IAudioModuleConfig::toDefaultAudioOutput>,
    factory::backbone<OwnNode, &IAudioModuleConfig::toAudioSegmentationModule>,
};

// The text in more is inserted as it is, so it has to bring its own leading comma.
std::string module(std::string const& name, std::string const& type, std::string const& more = "")
{
    return R"({"name": ")" + name + R"(", "type": ")" + type + '"' + more + '}';
}

Texts modules()
{
    std::string const format = ", " + formatJson(16000, kFrames);
    // The order matters: a test below takes the entries 0 to 2 as "in", "out" and "p".
    return {module("in", "DefaultAudioInput", format),   module("out", "DefaultAudioOutput", format),
            module("p", "AudioSegmentationModule"),      module("q", "AudioSegmentationModule"),
            module("faulty", "AudioSegmentationModule"), module("analysis", "AudioSignalAnalysis")};
}

using OwnModules = GraphTest;

TEST_F(OwnModules, LiveAsLongAsAPreparedScenarioNamesThem)
{
    addNodes("a");
    ASSERT_EQ(configure({chain("X", {"in", "p", "q", "out"}), chain("Y", {"a", "p"})}, modules()), RC_OK);
    ASSERT_EQ(manager().prepareScenarios(names("X", "Y")), RC_OK);
    // Both scenarios name "p", but it is created once.
    EXPECT_THAT(Journal::take(), ElementsAre("new in", "new p", "new q", "new out"));
    EXPECT_EQ(manager().unPrepareScenarios(names("X")), RC_OK);
    // "p" is spared because Y is still prepared and names it.
    EXPECT_THAT(Journal::take(), ElementsAre("delete in", "delete out", "delete q"));
    // Destroying the host's "a" unprepares Y, and with Y goes the last use of "p".
    nodes.clear();
    EXPECT_THAT(Journal::take(), ElementsAre("delete p"));

    // Without a preparation by the host the activation prepares X itself, so the deactivation
    // below also deletes the modules, after all connections have ended. The endpoints are no nodes
    // and write no "+" or "-".
    ASSERT_EQ(manager().activateScenario("X"), RC_OK);
    Journal::take();
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("-q", "-p", "delete in", "delete out", "delete q", "delete p"));
}

TEST_F(OwnModules, GoWithTheManagerInOrderOfCreation)
{
    ASSERT_EQ(configure({chain("X", {"in", "p", "q", "out"})}, modules()), RC_OK);
    ASSERT_EQ(manager().prepareScenarios(names("X")), RC_OK);
    ASSERT_EQ(manager().activateScenario("X"), RC_OK);
    Journal::take();
    EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);
    // Input and output go first, then the nodes in the order of their creation, "p" before "q".
    // The deactivation in the test above deletes "q" before "p".
    EXPECT_THAT(Journal::take(), ElementsAre("-q", "-p", "delete in", "delete out", "delete p", "delete q"));
}

TEST_F(OwnModules, ThoseOfAFailedPreparationStayAndAreNotCreatedTwice)
{
    ASSERT_EQ(
        configure({chain("X", {"in", "faulty"}), chain("Y", {"in", "analysis"}), chain("Z", {"in", "in"})}, modules()),
        RC_OK);
    EXPECT_EQ(manager().prepareScenarios(names("X", "Y", "Z")), RC_ERROR);
    // One message for each scenario: "faulty" reports an error from its constructor, "analysis"
    // has no type in the table, and "in" cannot serve as a sink.
    EXPECT_EQ(log.count("is neither registered nor configured for automated creation."), 3);
    // "in" is needed by all three scenarios, is created once and is kept although they all fail.
    // "faulty" is deleted at once.
    EXPECT_THAT(Journal::take(), ElementsAre("new in", "new faulty", "delete faulty"));
}

TEST_F(OwnModules, AModuleOfTheHostTakesThePlaceOfAConfiguredOne)
{
    // The host's node has to be registered before the scenario is prepared, or the manager would
    // create its own "p".
    addNodes("p");
    log.setLevel(common::logging::LL_INFO);
    ASSERT_TRUE(run({chain("X", {"p", "q", "out"})}, modules()));
    EXPECT_EQ(log.count("already registered externally"), 1);
    EXPECT_TRUE(log.has(R"(module "p" already registered externally, ignoring configuration for automated creation.)"));
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("new q", "new out", "+q", "-q", "delete out", "delete q"));
}

TEST_F(OwnModules, SurviveBeingRemovedByTheHost)
{
    ASSERT_TRUE(run({chain("X", {"in", "out"})}, modules()));
    // Removing the input ends X, which also deletes "out". The destructor of the input asks for
    // its removal once more and ignores the answer, and "delete in" still appears once.
    EXPECT_EQ(manager().removeAudioInput("in"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("new in", "new out", "delete in", "delete out"));
    EXPECT_EQ(manager().activateScenario("X"), RC_OK);
}

using Robustness = GraphTest;

TEST_F(Robustness, AnyAllocationMayFailAndNothingStaysConnectedOrAllocated)
{
    log.setLevel(common::logging::LL_NONE);
    Texts const scenarios{scenario("X", {{"p:0", "h"}, {"in", "p"}, {"h", "out"}}), chain("Y", {"in", "p"})};
    Texts const configs{modules()[0], modules()[1], modules()[2]};
    // The body runs again and again with another allocation failing, so it has to start from no
    // manager and leave none behind.
    failEachAllocation([&](HeapProbe& probe) {
        if (configure(scenarios, configs) == RC_OK) {
            ResultCode result = RC_OK;
            // Declared in this block so that it is gone before deleteInstance(), which is refused
            // while the host has modules.
            Node host("h", result);
            manager().prepareScenarios(names("Y"));
            manager().activateScenario("Y");
            bool const active = manager().activateScenario("X") == RC_OK;
            // Without a failed allocation the activation has no excuse to fail.
            EXPECT_TRUE(active || probe.hasFailed());

            // A sink that was connected but not recorded would never be let go.
            if (!active) {
                Texts const events = Journal::take();
                EXPECT_EQ(std::count(events.begin(), events.end(), "+h"),
                          std::count(events.begin(), events.end(), "-h"));
            }
        }
        // Also runs after a failed configure(), because a manager exists by then and the next
        // round needs a new one.
        EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);
        Journal::take();
    });
}

TEST_F(Robustness, TearingDownNeedsNoMemory)
{
    addNodes("ab");
    ASSERT_EQ(configure({chain("X", {"a", "p", "q"}), chain("Y", {"a", "p"}), chain("Z", {"q", "b"})}, modules()),
              RC_OK);
    ASSERT_EQ(manager().prepareScenarios(names("X", "Y", "Z")), RC_OK);
    ASSERT_EQ(manager().activateScenario("X"), RC_OK);
    ASSERT_EQ(manager().activateScenario("Y"), RC_OK);
    // Built before the probe starts, because making the names takes memory itself.
    Array<String> const all = names("X", "Y", "Z");

    HeapProbe const probe;
    EXPECT_EQ(manager().deActivateScenario("Y"), RC_OK);
    // X is still active here, so this one step disconnects it and unprepares X and Y, which both
    // name "a".
    nodes.erase("a");
    EXPECT_EQ(manager().unPrepareScenarios(all), RC_OK);
    EXPECT_EQ(probe.allocations(), 0);
}

TEST_F(Robustness, ThreadsMayBuildUpAndTearDownOverlappingScenariosAtOnce)
{
    constexpr int kRounds = 150;
    log.setLevel(common::logging::LL_NONE);
    ASSERT_EQ(configure({chain("0", {"in", "p", "out"}), chain("1", {"in", "p", "q"}),
                         chain("2", {"mic", "q", "speaker"}), chain("3", {"q", "h", "out"}), chain("4", {"mic", "h"})},
                        modules()),
              RC_OK);
    Microphone mic;
    Speaker speaker;

    // A fixed seed makes the choices repeatable, though not the interleaving of the threads.
    // Activations may be refused when the other threads interfere, so their results are ignored.
    auto const useScenarios = [](unsigned seed) {
        std::minstd_rand random(seed);
        for (int round = 0; round < kRounds; ++round) {
            std::string const name = std::to_string(random() % 5);
            // About half of the rounds prepare explicitly; the others leave it to the activation.
            // Just a preparation that succeeded is undone below.
            bool const prepared = random() % 2 == 0 && manager().prepareScenarios(names(name.c_str())) == RC_OK;
            manager().activateScenario(name.c_str());
            manager().deActivateScenario(name.c_str());
            if (prepared)
                manager().unPrepareScenarios(names(name.c_str()));
        }
    };
    std::atomic<bool> done{false};
    auto const repeat = [&done](auto step) {
        return std::async(std::launch::async, [&done, step] {
            while (!done) {
                step();
                std::this_thread::yield();
            }
        });
    };
    {
        // Futures from std::async wait for their task when destroyed, so leaving this block joins
        // the three loops. The flag done has to be set before that, or the block would not end.
        std::future<void> const disturbers[]{
            repeat([&] {
                EXPECT_EQ(manager().addAudioInput("mic", &mic), RC_OK);
                EXPECT_EQ(manager().addAudioOutput("speaker", &speaker), RC_OK);
                manager().activateScenario("2");
                EXPECT_EQ(manager().removeAudioInput("mic"), RC_OK);
                EXPECT_EQ(manager().removeAudioOutput("speaker"), RC_OK);
                // Once the removal has returned, the manager must have closed the devices,
                // whatever scenario was using them.
                EXPECT_FALSE(mic.isOpen || speaker.isOpen);
            }),
            repeat([] {
                ResultCode result = RC_OK;
                Node const host("h", result);
                // No other thread uses the name "h", so it is free again in each round.
                EXPECT_EQ(result, RC_OK);
                manager().activateScenario("3");
            }),
            repeat([&] { manager().announceEndOfData(&mic); }),
        };
        auto other = std::async(std::launch::async, useScenarios, 1);
        useScenarios(2);
        other.get();
        done = true;
    }

    EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);
    Texts const events = Journal::take();
    auto const count = [&](std::string const& event) { return std::count(events.begin(), events.end(), event); };
    for (std::string const name : {"in", "out", "p", "q", "h"}) {
        // Whatever the interleaving was, creations match deletions and connections match
        // disconnections. Pairs that do not apply, such as "new h", compare 0 with 0.
        EXPECT_EQ(count("new " + name), count("delete " + name)) << name;
        EXPECT_EQ(count('+' + name), count('-' + name)) << name;
    }
}

} // namespace
} // namespace velora::test

/// Stands in for the library's table, so that these tests need no device.
velora::audio::sModuleType const* velora::audio::findModuleType(IAudioModuleConfig& config)
{
    // The first row that matches wins. The null pointer below is the answer for a type that cannot
    // be created.
    for (sModuleType const& type : test::kTypes) {
        if (type.matches(config))
            return &type;
    }
    return nullptr;
}
