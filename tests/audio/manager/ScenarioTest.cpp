/*
 * Checks how the manager prepares, activates and ends scenarios, and how providers come and go
 * meanwhile. A scenario is a set of paths from sources to sinks: preparing resolves and checks
 * them, activating connects them, and deactivating disconnects them. Nodes write connections into
 * a journal, so most tests compare the order of its entries with the expected one, and refused()
 * compares the logged reason. The fixture CallsFromCallbacks adds hooks that run while the manager
 * is inside an operation, to call it again or to destroy modules there.
 */
#include "audio/api/IAudioInputFromFile.h"
#include "audio/framework/ManagerAccess.h"
#include "tests/audio/manager/Node.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

#include <optional>

namespace velora::test {
namespace {

using namespace audio;
using testing::ElementsAre;
using testing::IsEmpty;

using Preparation = GraphTest;

TEST_F(Preparation, AWrongScenarioIsRefusedWithItsReason)
{
    std::string const failed = "prepareScenarios_(): failed to prepare scenario \"X\" ";
    // An end is written as module:end, split at the first colon, so "m:0:2" asks "m" for an end
    // called "0:2". The end may be left out when the module has one; "m" has three, so a bare "m"
    // is ambiguous. A path with one entry has an empty sink name and fails in the same way as
    // ":0".
    std::pair<char const*, std::string> const cases[]{
        {R"(["q", "b"])",
         "getSourceFromPath_(): audio module \"q\" is neither registered nor configured for automated creation."},
        {R"(["a", ":0"])",
         "getSinkFromPath_(): audio module \"\" is neither registered nor configured for automated creation."},
        {R"(["a"])",
         "getSinkFromPath_(): audio module \"\" is neither registered nor configured for automated creation."},
        {R"(["a", "b", "c"])", failed + "due to an internal parsing error.\n"},
        {R"(["m:", "b"])",
         "getSourceFromPath_(): source provider \"m\" has more than one source -> ambiguous configuration."},
        {R"(["a", "m"])", "getSinkFromPath_(): sink provider \"m\" has 3 sinks -> ambiguous configuration."},
        {R"(["m:0:2", "b"])", "getSourceFromPath_(): failed to retrieve source \"0:2\" from source provider \"m\"."},
        {R"(["a", "m:3"])", "getSinkFromPath_(): failed to retrieve sink \"3\" from sink provider \"m\"."},
        {R"(["a", "b"], ["a:0", "c"])", failed + "because source \"0\" is used in more than one connection.\n"},
        {R"(["a", "m:1"], ["b", "m:1"])", failed + "because sink \"1\" is used in more than one connection.\n"},
        {R"(["a", "b"], ["b", "a"])",
         failed + "because a recursion was found for module \"b\" when it would be connected to \"a\".\n"},
        {R"(["a", "b"], ["b", "c"], ["c", "a"])",
         failed + "because a recursion was found for module \"c\" when it would be connected to \"a\".\n"},
    };
    for (auto const& [paths, text] : cases) {
        // Each case gets new modules and a new manager, because a manager can be configured once.
        addNodes("abc");
        add("m", 3);
        ASSERT_EQ(configure({std::string(R"({"name": "X", "audiopaths": [)") + paths + "]}"}), RC_OK);
        EXPECT_TRUE(refused(manager().activateScenario("X"), text)) << paths;
        // A preparation that failed is not kept, so there is nothing to undo.
        EXPECT_EQ(manager().unPrepareScenarios(names("X")), RC_ERROR);
        // The nodes have to go first, since a manager with registered modules refuses to be
        // deleted.
        nodes.clear();
        ASSERT_EQ(IAudioManager::deleteInstance(), RC_OK);
    }
    // The journal was not emptied between the cases, so this covers all of them: no case got as
    // far as a connection.
    EXPECT_THAT(Journal::take(), IsEmpty());
}

TEST_F(Preparation, ANameThatFailsDoesNotStopTheOthers)
{
    addNodes("ab");
    ASSERT_EQ(configure({chain("X", {"a", "b"}), scenario("empty", {})}), RC_OK);
    // "Q" is unknown and is the one failure. A scenario without paths counts as valid.
    EXPECT_TRUE(refused(manager().prepareScenarios(names("X", "Q", "empty")),
                        "prepareScenarios_(): failed to prepare 1 scenarios."));
    // Preparing resolves the paths but connects nothing.
    EXPECT_THAT(Journal::take(), IsEmpty());

    // The complaint about "Q" alone proves that "X" and "empty" had been prepared, the latter even
    // though it came after the failure.
    EXPECT_EQ(manager().unPrepareScenarios(names("X", "Q", "empty")), RC_ERROR);
    EXPECT_THAT(log.errors(), ElementsAre("unPrepareScenarios(): scenario \"Q\" was not prepared."));
    EXPECT_TRUE(
        refused(manager().prepareScenarios(Array<String>::sharedInvalid()), "prepareScenarios_():param check failed."));
    EXPECT_TRUE(refused(manager().unPrepareScenarios(Array<String>::sharedInvalid()),
                        "unPrepareScenarios():param check failed."));
}

TEST_F(Preparation, ASecondOneOfTheSameNameHidesTheFirstUntilItIsUndone)
{
    addNodes("ab");
    ASSERT_TRUE(run({chain("X", {"a", "b"})}));
    // The first X was prepared by its activation. This second one is inactive and is found first,
    // so the deactivation below is refused although an X is running.
    ASSERT_EQ(manager().prepareScenarios(names("X")), RC_OK);
    EXPECT_TRUE(refused(manager().deActivateScenario("X"), "deActivateScenario() scenario \"X\" not active."));
    // The second X uses the same connection as the first, so the journal gains no entry, neither
    // here nor when it is deactivated.
    EXPECT_EQ(manager().activateScenario("X"), RC_OK);
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    EXPECT_EQ(manager().unPrepareScenarios(names("X")), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("+b"));
    // With the second one gone the name means the first X again, and its end releases the
    // connection.
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("-b"));
}

using Activation = GraphTest;

TEST_F(Activation, ConnectsDownstreamAndDisconnectsUpstreamAndAudioFlowsBetween)
{
    TestProducer producer("a", pcm(16000, kFrames));
    addNodes("bc");
    TestConsumer consumer("d");
    // The messages checked at the end are logged at this level, so it has to be set before the
    // configuration.
    log.setLevel(common::logging::LL_API);
    // The paths are listed out of order on purpose: connections follow the audio from "a" to "d".
    // "a:", "b:0" and "b" are three ways to name the one end of a module.
    ASSERT_TRUE(run({scenario("X", {{"c", "d"}, {"a:", "b:0"}, {"b", "c"}})}));
    producer.push(Samples(kFrames, 7), 100);
    EXPECT_EQ(consumer.samples(), Samples(kFrames, 7));
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    // "d" is a consumer and not a node, so it leaves no entries.
    EXPECT_THAT(Journal::take(), ElementsAre("+b", "+c", "-c", "-b"));

    for (char const* text : {
             R"(configuration: "{"audio_scenario":[{"name":"X", "audiopaths":[["c","d"],["a:","b:0"],["b","c"]]}]}".)",
             R"(getSourceFromPath_(): got unique source "a" from source provider "a".)",
             R"(getSinkFromPath_(): got unique sink "d"from sink provider "d".)",
             R"(connectModules_(): connection established (source "0" sink "d").)",
             R"(deActivateScenario("X") finished with result=RC_OK.)",
         })
        EXPECT_TRUE(log.has(text));
}

TEST_F(Activation, CallsOutOfTurnAreRefusedAndOnlyItsOwnPreparationIsUndone)
{
    addNodes("ab");
    ASSERT_TRUE(run({chain("X", {"a", "b"})}));
    EXPECT_TRUE(refused(manager().activateScenario(nullptr), "activateScenario():param check failed."));
    EXPECT_TRUE(refused(manager().deActivateScenario(nullptr), "deActivateScenario() invalid scenario name."));
    EXPECT_TRUE(refused(manager().activateScenario("Q"), "activateScenario(): scenario \"Q\" not found."));
    EXPECT_TRUE(refused(manager().activateScenario("X"), "activateScenario(): scenario \"X\" is already active."));
    EXPECT_TRUE(refused(manager().unPrepareScenarios(names("X")),
                        "unPrepareScenarios(): scenario \"X\" is still active, cannot unprepare."));
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    // The activation had prepared X itself, so the deactivation has already undone that.
    EXPECT_EQ(manager().unPrepareScenarios(names("X")), RC_ERROR);

    // A preparation made by the host outlives the activation and is left for the host to undo.
    EXPECT_EQ(manager().prepareScenarios(names("X")), RC_OK);
    EXPECT_EQ(manager().activateScenario("X"), RC_OK);
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    EXPECT_EQ(manager().unPrepareScenarios(names("X")), RC_OK);
}

TEST_F(Activation, ASharedPathLivesUntilItsLastScenarioEnds)
{
    addNodes("acd");
    add("b", 2);
    // "a" and "a:0" are the same source, so both scenarios share the path from "a" to "b:0", and
    // activating Y adds "+d" alone.
    ASSERT_TRUE(run({scenario("X", {{"a", "b:0"}, {"b:0", "c"}}), scenario("Y", {{"a:0", "b:0"}, {"b:1", "d"}})}));
    // The path into "b" has to stay for Y, so X gives up just its own path to "c".
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("+b", "+c", "+d", "-c"));
    EXPECT_EQ(manager().deActivateScenario("Y"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("-d", "-b"));
}

TEST_F(Activation, AFailureUndoesItsOwnConnectionsAndLeavesTheOthers)
{
    addNodes("abcde");
    add("refusing").refusesConnection = true;
    add("stereo", 1, pcm(8000, 64, 2));
    nodes["d"]->failsDisconnection = true; // must not make the roll-back leave anything behind
    // The path from "a" to "b" is shared with the active X, the one from "c" to "d" is new, and
    // the last one fails. A correct roll-back therefore touches "d" and nothing else.
    auto const endingIn = [](char const* name, char const* source, char const* sink) {
        return scenario(name, {{"a", "b"}, {"c", "d"}, {source, sink}});
    };
    // The first two cases fail because X holds the source of "a" or the sink of "b". The other two
    // fail in the connecting itself.
    ASSERT_EQ(configure({scenario("X", {{"a", "b"}, {"e", "a"}}), scenario("source", {{"c", "d"}, {"a", "e"}}),
                         scenario("sink", {{"c", "d"}, {"d", "b"}}), endingIn("refusal", "d", "refusing"),
                         endingIn("format", "d", "stereo")}),
              RC_OK);
    ASSERT_EQ(manager().activateScenario("X"), RC_OK);
    Journal::take();

    std::pair<char const*, char const*> const cases[]{
        {"source",
         R"(activateScenario("source"): source "0" already used in another connection of a currently active scenario.)"},
        {"sink",
         R"(activateScenario("sink"): sink "0" already used in another connection of a currently active scenario.)"},
        {"refusal", R"(connectModules_(): connect failed (source "0" sink "0").)"},
        {"format",
         R"(connectModules_(): the sink does not support the format generated by the source (source "0" sink "0"). )"
         R"(used audio formats: "0":("16000","16000","1"); "0":("8000","64","2") [sample_rate, samples_per_channel, channel_count].)"},
    };
    for (auto const& [name, text] : cases) {
        EXPECT_TRUE(refused(manager().activateScenario(name), text));
        EXPECT_THAT(Journal::take(), ElementsAre("+d", "-d")) << name;
        // The scenario stays prepared when its activation fails, unlike one whose preparation
        // fails.
        EXPECT_EQ(manager().unPrepareScenarios(names(name)), RC_OK);
    }
    // X still has both of its connections, so none of the roll-backs took the shared one.
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("-b", "-a"));
}

TEST_F(Activation, AFailedDeactivationIsFinishedByASecondThatTakesNothingFromOthers)
{
    addNodes("abcd");
    nodes["d"]->failsDisconnection = true;
    ASSERT_EQ(configure({chain("X", {"a", "b", "c", "d"}), chain("Y", {"a", "b"}), chain("Z", {"c", "d"})}), RC_OK);
    ASSERT_EQ(manager().activateScenario("X"), RC_OK);
    ASSERT_EQ(manager().activateScenario("Y"), RC_OK);
    Journal::take();

    // The failure of "d" does not stop the rest: "c" is let go as well, while "b" stays connected
    // because Y shares that path.
    EXPECT_TRUE(refused(manager().deActivateScenario("X"),
                        R"(disconnectModules_(): failed to disconnect audioSource "0" from sink "0".)"));
    EXPECT_THAT(Journal::take(), ElementsAre("-d", "-c"));

    // Sharing the half-ended connection would give a scenario that is active and silent.
    EXPECT_TRUE(refused(manager().activateScenario("Z"), R"(connectModules_(): the source "0" is already connected.)"));

    // The second attempt finishes without asking "d" again: the journal below holds no further
    // "-d", and no "-b" that would have cut off Y.
    EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    // The source of "c" is free now, so the scenario refused above can connect.
    EXPECT_EQ(manager().activateScenario("Z"), RC_OK);
    EXPECT_THAT(Journal::take(), ElementsAre("+d"));
}

/// Scenario "X" runs from a producer through a node to a host's output, with a callback at each step that the manager
/// takes on its own thread; scenario "Y" is prepared beside it.
class CallsFromCallbacks : public GraphTest
{
protected:
    struct Producer final : TestProducer
    {
        // The name "p" is the one that scenario X starts with.
        Producer() : TestProducer("p", pcm(16000, kFrames)) {}

        ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                           IAudioSource::eConsumptionType type) override
        {
            // Runs before the base class handles the call, while the manager is still in the
            // middle of its step.
            if (onConsumption)
                onConsumption();
            return TestProducer::announceSuccessorsAudioChunkConsumption(sourceIndex, timeStamp, type);
        }

        ResultCode announceSinkConnected(int sourceIndex) override
        {
            ResultCode const rc = TestProducer::announceSinkConnected(sourceIndex);
            // Runs after the base class has noted the connection, so the hook meets a source that
            // already counts as connected.
            if (onSinkConnected)
                onSinkConnected();
            return rc;
        }

        std::function<void()> onConsumption;
        std::function<void()> onSinkConnected;
    };

    struct HookedSpeaker final : Speaker
    {
        ResultCode open() override
        {
            ResultCode const rc = Speaker::open();
            if (onOpen)
                onOpen();
            // The base class has opened the output by now. Reporting a failure all the same tests
            // whether the manager still leaves it closed.
            return opens ? rc : RC_ERROR;
        }

        ResultCode close() override
        {
            // Counted before the hook, so a close that is entered again from inside the hook would
            // show up as a second one.
            ++closes;
            if (onClose)
                onClose();
            return Speaker::close();
        }

        std::function<void()> onOpen;
        std::function<void()> onClose;
        bool opens = true;
        int closes = 0;
    };

    // Both endpoints and the producer are members and exist before this body runs. "Y" is prepared
    // by the host, so the tests can probe that preparation and undo it.
    CallsFromCallbacks()
    {
        addNodes("abc");
        EXPECT_EQ(configure(scenarios,
                            {R"({"name": "file", "type": "AudioInputFromFile", )" + formatJson(16000, kFrames) + '}'}),
                  RC_OK);
        EXPECT_EQ(manager().addAudioOutput("speaker", &speaker), RC_OK);
        EXPECT_EQ(manager().addAudioInput("mic", &mic), RC_OK);
        EXPECT_EQ(manager().prepareScenarios(names("Y")), RC_OK);
    }

    ~CallsFromCallbacks() override
    {
        // The manager knows both endpoints by address, so they have to be taken out before the
        // members are destroyed.
        manager().removeAudioInput("mic");
        manager().removeAudioOutput("speaker");
    }

    /// Activates "X", streams until the output holds chunks, and deactivates it.
    void runX()
    {
        ASSERT_EQ(manager().activateScenario("X"), RC_OK);
        producer.active = true;
        producer.pushAll(Samples(kFrames * 4));
        // Waiting until the output holds two chunks makes sure that the deactivation below meets
        // chunks that are still in use.
        ASSERT_TRUE(eventually([&] { return speaker.held == 2; }));
        EXPECT_EQ(manager().deActivateScenario("X"), RC_OK);
    }

    // W contains the path from "b" to "c" that Y has too; one test ends it in W and then checks it
    // in Y.
    std::vector<std::string> const scenarios{chain("X", {"p", "a", "speaker"}), chain("Y", {"b", "c"}),
                                             chain("W", {"a", "b", "c"})};
    Producer producer;
    HookedSpeaker speaker;
    Microphone mic;
};

TEST_F(CallsFromCallbacks, AnOperationOfTheManagerFromInsideOneOfItsOwnIsRefusedAndChangesNothing)
{
    Microphone otherMic;
    Speaker otherSpeaker;
    // Each call is well formed and names something that exists or may be added, so being called
    // from a callback is the reason left for its refusal.
    std::pair<char const*, std::function<ResultCode()>> const operations[]{
        {"configure", [&] { return configure(scenarios); }},
        {"prepareScenarios", [] { return manager().prepareScenarios(names("X")); }},
        {"unPrepareScenarios", [] { return manager().unPrepareScenarios(names("Y")); }},
        {"activateScenario", [] { return manager().activateScenario("Y"); }},
        {"deActivateScenario", [] { return manager().deActivateScenario("X"); }},
        {"addAudioInput", [&] { return manager().addAudioInput("other", &otherMic); }},
        {"removeAudioInput", [] { return manager().removeAudioInput("mic"); }},
        {"addAudioOutput", [&] { return manager().addAudioOutput("other", &otherSpeaker); }},
        {"removeAudioOutput", [] { return manager().removeAudioOutput("speaker"); }},
        {"registerSinkProvider",
         [] {
             // Constructing a node registers it, so the refusal arrives in result. The node is
             // gone again when the lambda returns.
             ResultCode result = RC_OK;
             Node const newcomer("newcomer", result);
             return result;
         }},
        {"deleteInstance", [] { return IAudioManager::deleteInstance(); }},
    };
    // Pointers to the hooks themselves, which stay valid because "a" is not replaced in this test.
    std::pair<char const*, std::function<void()>*> const callbacks[]{
        {"connection", &nodes["a"]->onConnect},       {"start", &producer.onStart},
        {"disconnection", &nodes["a"]->onDisconnect}, {"close", &speaker.onClose},
        {"consumption", &producer.onConsumption},
    };

    // Five callbacks times eleven operations give 55 runs, each with a full activation and
    // deactivation of X.
    for (auto const& [callback, hook] : callbacks) {
        for (auto const& [operation, call] : operations) {
            SCOPED_TRACE(std::string(operation) + " from the " + callback);
            std::optional<ResultCode> result;
            *hook = [&, call = call] {
                // A hook may be called several times in one run; the first answer is the one that
                // is kept.
                if (!result)
                    result = call();
            };
            // Also checks that the outer activation and deactivation succeed despite the refused
            // call inside them.
            runX();
            *hook = nullptr;
            // An empty optional is not equal to RC_ERROR, so this fails as well when the callback
            // never came.
            EXPECT_EQ(result, RC_ERROR);
            EXPECT_THAT(log.errors(), testing::Contains(std::string(operation) +
                                                        "(): called from a callback of another operation of the "
                                                        "audio manager on the same thread, refused."));
            log.clear();
            // Y can be unprepared exactly as before, so the refused call neither activated it nor
            // took its preparation away. It is prepared again for the next run.
            EXPECT_EQ(manager().unPrepareScenarios(names("Y")), RC_OK);
            EXPECT_EQ(manager().prepareScenarios(names("Y")), RC_OK);
        }
    }
    EXPECT_EQ(manager().unPrepareScenarios(names("Y")), RC_OK);
}

/// A module, or an input of the library's own, goes whatever the manager answers: so its leaving is let in.
TEST_F(CallsFromCallbacks, AModuleThatTheHostDestroysInACallbackLeavesTheRegistryAndItsScenarios)
{
    std::pair<char const*, std::function<void()>*> const callbacks[]{
        {"connection", &nodes["a"]->onConnect},       {"start", &producer.onStart},
        {"disconnection", &nodes["a"]->onDisconnect}, {"close", &speaker.onClose},
        {"consumption", &producer.onConsumption},
    };
    for (auto const& [callback, hook] : callbacks) {
        SCOPED_TRACE(std::string("destroyed in the ") + callback);
        ASSERT_EQ(manager().activateScenario("Y"), RC_OK);
        // A module that no scenario names has to be able to leave as well.
        add("unused");
        IAudioInputFromFile* file = nullptr;
        ASSERT_EQ(IAudioInputFromFile::create("file", file), RC_OK);
        *hook = [this, &file] {
            // Ends the active Y from inside an operation on X. If the hook runs again, erasing a
            // missing name does nothing.
            nodes.erase("b");
            nodes.erase("unused");
            // The pointer is set to null before destroy() is called, so a repeated callback does
            // not destroy the input twice.
            if (file != nullptr)
                std::exchange(file, nullptr)->destroy();
        };
        runX();
        *hook = nullptr;
        EXPECT_THAT(log.errors(), IsEmpty());
        log.clear();

        // "Y" is unprepared, as for any provider that goes, and the names are free for new modules.
        EXPECT_EQ(manager().unPrepareScenarios(names("Y")), RC_OK);
        add("b");
        EXPECT_EQ(manager().activateScenario("Y"), RC_OK);
        EXPECT_EQ(manager().deActivateScenario("Y"), RC_OK);
        EXPECT_EQ(manager().prepareScenarios(names("Y")), RC_OK);
        // Besides the entries of Y the journal holds those of "a", and their order depends on the
        // callback, so just the presence of these two is checked.
        EXPECT_THAT(Journal::take(), testing::IsSupersetOf({"+c", "-c"}));
    }
}

/// Whichever end the callback leaves behind, nothing stays connected to what is gone, and no module hears of a
/// connection that ended before it was told of it.
TEST_F(CallsFromCallbacks, AModuleThatTheHostDestroysWhileItsScenarioIsActivatedEndsTheActivation)
{
    struct
    {
        char const* callback;
        // Looked up anew for each case, because "a" is destroyed and replaced between the cases
        // and a stored pointer to its hook would dangle.
        std::function<std::function<void()>*()> hook;
        bool opens;
        // Empty for the case in which "a" is destroyed after the producer was told of the
        // connection but before "a" itself was.
        Texts journal;
    } const cases[]{
        {"its own connection", [this] { return &nodes["a"]->onConnect; }, true, {"+a", "-a"}},
        {"output's open", [this] { return &speaker.onOpen; }, true, {"+a", "-a"}},
        {"output's failing open", [this] { return &speaker.onOpen; }, false, {"+a", "-a"}},
        {"producer's connection to it", [this] { return &producer.onSinkConnected; }, true, {}},
        {"its own connection to the output", [this] { return &nodes["a"]->onSinkConnected; }, true, {"+a", "-a"}},
    };
    for (auto const& [callback, hook, opens, journal] : cases) {
        SCOPED_TRACE(std::string("destroyed in the ") + callback);
        *hook() = [this] { nodes.erase("a"); };
        speaker.opens = opens;
        // The reason is the same for all the cases, even when the output has also failed to open.
        EXPECT_TRUE(refused(manager().activateScenario("X"),
                            R"(activateScenario("X"): a module of the scenario was destroyed during the activation.)"));
        // The output and the producer outlive the case, so their hooks are cleared by hand; a hook
        // of "a" went with its node.
        speaker.onOpen = nullptr;
        producer.onSinkConnected = nullptr;
        speaker.opens = true;
        EXPECT_EQ(Journal::take(), journal);
        EXPECT_FALSE(speaker.isOpen);
        // The source must not keep a sink that is gone: it is free again, and pushing without a
        // listener below succeeds.
        EXPECT_FALSE(producer.source().requestIsConnected());
        producer.active = true;
        EXPECT_EQ(producer.push(Samples(kFrames)), RC_OK);

        // A new module under the old name makes the scenario fully usable again.
        add("a");
        runX();
        Journal::take();
        log.clear();
    }
}

/// The path under way is given up once, whoever ends the scenario: its sink hears of the end once, and a prepared
/// scenario that shares the path finds it as it was.
TEST_F(CallsFromCallbacks, AModuleThatTheHostDestroysWhileItsScenarioIsDeactivatedEndsEachPathOnce)
{
    struct
    {
        char const* callback;
        char const* scenario;
        std::function<std::function<void()>*()> hook;
        // In the second case "c" calls its hook before it writes its own entry. Destroying "a"
        // there ends the path from "a" to "b", so "-b" comes before "-c".
        Texts journal;
    } const cases[]{
        {"output's close", "X", [this] { return &speaker.onClose; }, {"+a", "-a"}},
        {"disconnection of a path that another scenario shares",
         "W",
         [this] { return &nodes["c"]->onDisconnect; },
         {"+b", "+c", "-b", "-c"}},
    };
    for (auto const& [callback, scenario, hook, journal] : cases) {
        SCOPED_TRACE(std::string("destroyed in the ") + callback);
        bool const toTheOutput = scenario == std::string("X");
        ASSERT_EQ(manager().activateScenario(scenario), RC_OK);
        // W has no producer and no output, so streaming applies to X alone.
        if (toTheOutput) {
            producer.active = true;
            producer.pushAll(Samples(kFrames * 4));
            ASSERT_TRUE(eventually([&] { return speaker.held == 2; }));
        }
        // Forgets the closes of earlier runs, so that the count below belongs to this
        // deactivation.
        speaker.closes = 0;
        *hook() = [this] { nodes.erase("a"); };
        // Succeeds although the callback has already ended the scenario from inside.
        EXPECT_EQ(manager().deActivateScenario(scenario), RC_OK);
        *hook() = nullptr;
        EXPECT_EQ(Journal::take(), journal);
        // One close for X, even though both the deactivation and the departure of "a" end the same
        // path. W does not touch the output.
        EXPECT_EQ(speaker.closes, toTheOutput ? 1 : 0);
        EXPECT_THAT(log.errors(), IsEmpty());
        log.clear();

        // Y was prepared all along and shares the path from "b" to "c". It connects and
        // disconnects as usual, so that path was released completely.
        ASSERT_EQ(manager().activateScenario("Y"), RC_OK);
        EXPECT_EQ(manager().deActivateScenario("Y"), RC_OK);
        EXPECT_THAT(Journal::take(), ElementsAre("+c", "-c"));
        add("a");
        runX();
        Journal::take();
    }
}

using Registry = GraphTest;

/// A provider that the host has written itself, around a sink that never lets go.
struct StubbornSink final : IAudioSinkProvider, IAudioSink
{
    // Provider and sink are the same object, so any index leads to this one sink.
    ResultCode getAudioSink(int, IAudioSink const*& sink) const override { return sink = this, RC_OK; }
    ResultCode getAudioSinkByName(char const*, IAudioSink const*&) const override { return RC_ERROR; }
    int getNumSinks() const override { return 1; }
    bool isSourceProviderKnown(IAudioSourceProvider const*) const override { return false; }

    ResultCode getDesiredAudioFormat(AudioFormat&) const override { return RC_OK; }
    bool isAudioFormatSupported(AudioFormat&) const override { return true; }
    char const* getSinkName() const override { return "stubborn"; }
    // The result can be changed by a test, to see which code the manager hands on.
    ResultCode connectAudioSource(IAudioSource const*) override { return connectResult; }
    // Each request to let go fails, which leaves it to the manager to finish the disconnection.
    ResultCode disconnectAudioSource() override { return RC_ERROR; }
    ResultCode chunksAvailable() override { return RC_OK; }
    ResultCode framesDropped() override { return RC_OK; }
    ResultCode sourceClosed() override { return RC_OK; }
    ResultCode abortProcessing() override { return RC_OK; }

    ResultCode connectResult = RC_OK;
};

TEST_F(Registry, ANameBelongsToOneModule)
{
    TestProducer producer("p", pcm(16000, kFrames));
    TestConsumer consumer("c");
    // An empty name and a null name are both refused, on registering as on unregistering.
    EXPECT_TRUE(refused(registerProvider("", &producer), "registerSourceProvider(): param check failed."));
    EXPECT_TRUE(refused(unregisterProvider(nullptr, &consumer), "unregisterSinkProvider(): param check failed."));
    EXPECT_TRUE(refused(
        registerProvider("p", &producer),
        R"(registerSourceProvider(): failed to register source provider "p". A source provider using this name is already present.)"));
    // Sources and sinks share one set of names: "p" is taken by a source provider, so a sink
    // provider may not use it.
    EXPECT_TRUE(refused(registerProvider("p", &consumer),
                        R"(registerSinkProvider(): failed to register sink provider "p". Name is already in use.)"));
    EXPECT_TRUE(
        refused(registerProvider("c", &producer),
                R"(registerSourceProvider(): failed to register source provider "c". Name is already in use.)"));

    StubbornSink const other;
    // The name exists but belongs to another object, so nothing is removed. The run below proves
    // that "c" is still registered.
    EXPECT_TRUE(refused(unregisterProvider("c", &other), R"(unregisterSinkProvider(): sink provider "c" not found.)"));
    EXPECT_TRUE(run({chain("X", {"p", "c"})}));
}

TEST_F(Registry, AProviderThatGoesEndsItsScenariosAndTheHostMayStillUnprepareItsOwn)
{
    addNodes("abcd");
    ASSERT_EQ(configure({chain("explicit", {"a", "b"}), chain("implicit", {"a", "b"}), chain("other", {"c", "d"})}),
              RC_OK);
    // Just this scenario is prepared by the host; the other two are prepared by their activation.
    ASSERT_EQ(manager().prepareScenarios(names("explicit")), RC_OK);
    for (char const* name : {"explicit", "implicit", "other"})
        ASSERT_EQ(manager().activateScenario(name), RC_OK);

    nodes.erase("b");
    // Two scenarios shared the path to "b", yet it was connected once and is disconnected once.
    // "d" keeps running in the third.
    EXPECT_THAT(Journal::take(), ElementsAre("+b", "+d", "-b"));
    std::string const used = R"(unregisterSinkProvider(): sink provider "b" is used in the )";
    // The scenario activated last is reported and ended first, and the prepared one follows after
    // both active ones.
    EXPECT_THAT(log.warnings(), ElementsAre(used + R"(currently active scenario "implicit"!!)",
                                            used + R"(currently active scenario "explicit"!!)",
                                            used + R"(prepared scenario "explicit".)"));
    // The departure has already unprepared it, but the host is allowed one matching call. A second
    // call fails, and so does one for a scenario that the host did not prepare.
    EXPECT_EQ(manager().unPrepareScenarios(names("explicit")), RC_OK);
    EXPECT_EQ(manager().unPrepareScenarios(names("explicit")), RC_ERROR);
    EXPECT_EQ(manager().unPrepareScenarios(names("implicit")), RC_ERROR);
}

TEST_F(Registry, AnyFailedDeactivationFailsTheFirstAttemptToLeaveAndTheSecondLeavesNoTrace)
{
    // A node is both kinds of provider. The pointer type selects its source side for the calls
    // below.
    IAudioSourceProvider const* const provider = &add("a", 2);
    addNodes("bc");
    StubbornSink stubborn;
    ASSERT_EQ(registerProvider("s", &stubborn), RC_OK);
    ASSERT_EQ(configure({chain("X", {"a:0", "b"}), chain("Y", {"a:1", "s"}), chain("Z", {"c", "s"})}), RC_OK);
    ASSERT_EQ(manager().activateScenario("X"), RC_OK);
    ASSERT_EQ(manager().activateScenario("Y"), RC_OK);

    // Y cannot be ended because its sink refuses to let go, which fails the whole call. X is ended
    // all the same, as the journal shows.
    EXPECT_EQ(unregisterProvider("a", provider), RC_ERROR);
    EXPECT_THAT(Journal::take(), ElementsAre("+b", "-b"));
    // The second attempt no longer depends on the stubborn sink and removes the provider.
    EXPECT_EQ(unregisterProvider("a", provider), RC_OK);
    nodes.erase("a");

    // The sink is free again, and its own result is what an activation reports.
    stubborn.connectResult = RC_OUT_OF_MEMORY;
    // The code of the sink comes through unchanged instead of becoming a plain RC_ERROR.
    EXPECT_EQ(manager().activateScenario("Z"), RC_OUT_OF_MEMORY);
    // The sink is a local object, so it has to leave the registry before the test returns. The
    // failed activation of Z must not hold it back.
    EXPECT_EQ(unregisterProvider("s", &stubborn), RC_OK);
}

} // namespace
} // namespace velora::test
