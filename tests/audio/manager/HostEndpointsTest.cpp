/*
 * Checks how the manager keeps inputs and outputs that a host registers: unique names and owners,
 * refused strangers, and announcements that arrive during activation, removal or another
 * registration. The fixture registers one microphone and one speaker, and tests link them by name
 * to test modules in scenarios. The last test takes the table behind this on its own and shows
 * that removal waits for a use in progress.
 */
#include "audio/manager/WrapperTable.h"
#include "tests/audio/manager/Endpoints.h"
#include "tests/audio/manager/Node.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

#include <future>

namespace velora::test {
namespace {

using namespace audio;
using testing::ElementsAre;

class HostEndpoints : public GraphTest
{
protected:
    HostEndpoints()
    {
        EXPECT_EQ(manager().addAudioInput("mic", &mic), RC_OK);
        EXPECT_EQ(manager().addAudioOutput("speaker", &speaker), RC_OK);
    }

    // Both endpoints are members, so they are still alive while they are taken out here. The
    // results are not checked, because a test may have removed the speaker already.
    ~HostEndpoints() override
    {
        manager().removeAudioInput("mic");
        manager().removeAudioOutput("speaker");
    }

    Microphone mic;
    Speaker speaker;
};

TEST_F(HostEndpoints, EachHasOneNameAndEachNameOneOwner)
{
    Microphone otherMic;
    Speaker otherSpeaker;
    EXPECT_TRUE(refused(manager().addAudioInput(nullptr, &otherMic), "addAudioInput():param check failed."));
    EXPECT_TRUE(refused(manager().addAudioOutput("x", nullptr), "addAudioOutput():param check failed."));
    // The microphone already has a name, so a second one is refused even though "x" is free.
    EXPECT_TRUE(refused(manager().addAudioInput("x", &mic),
                        R"(addAudioInput():cannot add IAudioInput "x", already registered.)"));
    EXPECT_TRUE(refused(
        manager().addAudioOutput("speaker", &otherSpeaker),
        R"(addAudioOutput():An IAudioOutput with the name "speaker" is already registered, please use a unique name.)"));
    // Inputs and outputs share one set of names: "mic" belongs to an input, so the output's
    // wrapper cannot be created. Removal, below, looks for "mic" among outputs only.
    EXPECT_TRUE(refused(
        manager().addAudioOutput("mic", &otherSpeaker),
        R"(addAudioOutput():Creation of the internal wrapper object failed. Registration of IAudioOutput "mic" not possible.)"));
    EXPECT_TRUE(refused(manager().removeAudioInput(""), "removeAudioInput():param check failed."));
    EXPECT_TRUE(refused(manager().removeAudioOutput("mic"),
                        R"(removeAudioOutput():DeRegistration of IAudioOutput "mic" not possible, module not found.)"));

    // The manager refuses to go while endpoints are registered, so the fixture can still use it
    // afterwards.
    EXPECT_EQ(IAudioManager::deleteInstance(), RC_ERROR);
    EXPECT_TRUE(log.has("deleteInstance():Active Audio Input Modules (IAudioInput) found."));
    EXPECT_TRUE(log.has("deleteInstance():Active Audio Output Modules (IAudioOutput) found."));
}

TEST_F(HostEndpoints, AnnouncementsOfStrangersAreRefused)
{
    Microphone strangeMic;
    Speaker strangeSpeaker;
    std::string const unknown =
        "The handed IAudioInput is unknown, please register using addAudioInput() before calling this method.";
    log.clear();
    EXPECT_EQ(manager().announceNewData(&strangeMic), RC_ERROR);
    EXPECT_EQ(manager().announceEndOfData(nullptr), RC_ERROR);
    // A refused announcement of input data logs two lines, for the unknown microphone as well as
    // for null.
    EXPECT_THAT(log.errors(),
                ElementsAre("announceNewData(): " + unknown, "announceNewData():" + unknown,
                            "announceEndOfData() : param check failed.", "announceEndOfData():" + unknown));
    EXPECT_TRUE(refused(manager().announceProcessedData(nullptr, 0), "announceProcessedData():param check failed."));
    EXPECT_TRUE(refused(
        manager().announceProcessedData(&strangeSpeaker, 0),
        "announceProcessedData():The handed IAudioOutput is unknown, please register using addAudioOutput() before calling this method."));
    EXPECT_TRUE(refused(
        manager().announceLostData(&strangeSpeaker, 0),
        "announceLostData():The handed IAudioOutput is unknown, please register using addAudioOutput() before calling this method."));
}

TEST_F(HostEndpoints, AnInputMayAnnounceInsideAStartThatTheActivationWaitsFor)
{
    struct Starter : TestConsumer
    {
        using TestConsumer::TestConsumer;
        // Leaves here and not in the base destructor, where calls would no longer reach the
        // override below.
        ~Starter() override { leaveScenarios(); }
        // Starts the stream from inside the activation, and the microphone in turn announces its
        // package inside `startCapture()`. A lock held across both calls would block here.
        ResultCode announceSourceConnected(int) override { return start(); }
    } consumer("consumer");
    ASSERT_TRUE(run({chain("X", {"mic", "consumer"})}));
    EXPECT_TRUE(eventually([&] { return consumer.chunks().size() == 1; }));
}

TEST_F(HostEndpoints, AStreamGoesOnWhileAnotherScenarioIsSlowToConnect)
{
    TestConsumer consumer("consumer");
    addNodes("ab");
    ASSERT_EQ(configure({chain("X", {"mic", "consumer"}), chain("slow", {"a", "b"})}), RC_OK);
    ASSERT_EQ(manager().activateScenario("X"), RC_OK);
    ASSERT_EQ(consumer.start(), RC_OK);

    // Declared outside the hook because the destructor of a future from `std::async` waits for its
    // task, which would hold up the activation.
    std::future<ResultCode> announced;
    nodes["b"]->onConnect = [&] {
        announced = std::async(std::launch::async, [&] { return manager().announceNewData(&mic); });
        // The hook keeps the activation of "slow" waiting until the second chunk of "X" arrives;
        // the first came with `start()`. If announcements had to wait for an activation, this
        // would time out.
        EXPECT_TRUE(eventually([&] { return consumer.chunks().size() == 2; }));
    };
    EXPECT_EQ(manager().activateScenario("slow"), RC_OK);
    EXPECT_EQ(announced.get(), RC_OK);
}

TEST_F(HostEndpoints, AnOutputThatIsRemovedInMidStreamStillReachesItsWrapper)
{
    TestProducer producer("producer", pcm(16000, kFrames));
    ASSERT_TRUE(run({chain("X", {"producer", "speaker"})}));
    producer.active = true;
    // Eight chunks are offered, but the speaker reports two buffers and finishes none by itself,
    // so it stands at two held.
    producer.pushAll(Samples(kFrames * 8));
    ASSERT_TRUE(eventually([&] { return speaker.held == 2; }));

    // Removal has to abort the speaker, which announces its held chunks from inside `abort()`. The
    // manager must still know it at that moment, or "is unknown" would be logged and chunks would
    // stay outstanding.
    EXPECT_EQ(manager().removeAudioOutput("speaker"), RC_OK);
    EXPECT_FALSE(speaker.isOpen);
    EXPECT_EQ(producer.outstanding(), 0);
    EXPECT_EQ(log.count("is unknown"), 0);
}

TEST_F(HostEndpoints, OfTwoConcurrentAdditionsOneSucceeds)
{
    Microphone first;
    Microphone second;
    for (int round = 0; round < 40; ++round) {
        // Even rounds give two inputs the same name; odd rounds give one input two names.
        bool const sameName = round % 2 == 0;
        Event go;
        auto const addLater = [&](char const* name, Microphone* input) {
            // Name and input are copied, but the event is shared, so both tasks wait for the same
            // `set()` and then race.
            return std::async(std::launch::async, [=, &go] { return go.wait(), manager().addAudioInput(name, input); });
        };
        auto one = addLater("one", &first);
        auto other = sameName ? addLater("one", &second) : addLater("other", &first);
        go.set();
        ResultCode const result = one.get();
        ASSERT_NE(result, other.get());
        // Removes the winner, so that the next round starts with free names. In even rounds that
        // is "one" whoever won.
        ASSERT_EQ(manager().removeAudioInput(sameName || result == RC_OK ? "one" : "other"), RC_OK);
    }
}

TEST(WrapperTable, RemovalWaitsForAnAnnouncementUnderWay)
{
    using Table = audio::WrapperTable<int, std::shared_ptr<int>>;
    Table table;
    int const endpoint = 0;
    auto wrapper = std::make_unique<std::shared_ptr<int>>(std::make_shared<int>());
    // Expires when the table destroys the wrapper, which makes the moment of removal visible.
    std::weak_ptr<int> const watch = *wrapper;
    ASSERT_TRUE(table.add("name", &endpoint, wrapper));

    std::future<void> removal;
    {
        Table::Use const announcement(table, &endpoint);
        removal = std::async(std::launch::async, [&] { table.remove(table.find("name")); });
        // A new use is refused once the removal has begun, while the use taken above still keeps
        // it from finishing.
        EXPECT_TRUE(eventually([&] { return !Table::Use(table, &endpoint); }));
        EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        EXPECT_FALSE(watch.expired());
    }
    // The use ended with the scope above. Waiting inside that scope would never return.
    removal.get();
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace velora::test
