#include "tests/devices/SoundServer.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

namespace velora::test {
namespace {

constexpr int kFrames = 256;

using Loopback = ManagerTest;

TEST_F(Loopback, WhatOneScenarioPlaysAnotherCapturesUntilTheServerIsGone)
{
    SoundServer server(1);
    ASSERT_TRUE(server.isRunning());
    TestProducer prompter("prompter", pcm(SoundServer::kRate, kFrames));
    TestConsumer recogniser("recogniser");

    // The buffers and the time-out are generous for the sake of a busy machine.
    std::string const format = formatJson(SoundServer::kRate, kFrames) + '}';
    ASSERT_TRUE(run(
        {chain("listen", {"microphone", "recogniser"}), chain("speak", {"prompter", "speaker"})},
        {R"({"name": "microphone", "type": "DefaultAudioInput", "buffer_count": 1000, "start_capture_time_out": 30000, )" +
             format,
         R"({"name": "speaker", "type": "DefaultAudioOutput", )" + format}));
    ASSERT_EQ(recogniser.start(), common::RC_OK);
    ASSERT_TRUE(eventually([&] { return recogniser.announcements > 0; }));

    constexpr std::size_t kChunks = 40;
    Samples const prompt = numbered(kChunks * kFrames - 100, 1);
    prompter.pushAll(prompt);
    prompter.close();
    ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() == kChunks; }));
    EXPECT_TRUE(eventually([&] { return withoutSilence(recogniser.samples()).size() >= prompt.size(); }));
    EXPECT_EQ(withoutSilence(recogniser.samples()), prompt);
    EXPECT_THAT(log.errors(), testing::IsEmpty());

    server.kill();
    EXPECT_TRUE(eventually([&] { return recogniser.closes == 1; }));
    EXPECT_TRUE(log.has("received error from audio device"));
    EXPECT_EQ(manager().deActivateScenario("speak"), common::RC_OK);
    EXPECT_EQ(manager().deActivateScenario("listen"), common::RC_OK);
}

/// The "null" device plays at once, so its thread is nearly always inside a report when the host steps in.
TEST_F(Loopback, StreamsAbortsAndDisconnectionsRaceWithTheLayersOwnThread)
{
    setenv("ALSA_CONFIG_PATH", folder.write("alsa.conf", "pcm.default { type null }").c_str(), 1);
    TestProducer prompter("prompter", pcm(SoundServer::kRate, kFrames));
    std::string const rest =
        R"("type": "DefaultAudioOutput", "buffer_count": 2, )" + formatJson(SoundServer::kRate, kFrames) + '}';
    ASSERT_EQ(configure({chain("kept", {"prompter", "keptOpen"}), chain("reopened", {"prompter", "reopening"})},
                        {R"({"name": "keptOpen", )" + rest,
                         R"({"name": "reopening", "open_close_for_each_playback": true, )" + rest}),
              common::RC_OK);

    for (int round = 0; round < 40; ++round) {
        char const* const name = round % 2 == 0 ? "kept" : "reopened";
        ASSERT_EQ(manager().activateScenario(name), common::RC_OK);
        for (int stream = 0; stream < 5; ++stream) {
            prompter.active = true;
            prompter.pushAll(numbered((1 + stream) * kFrames));
            if ((round + stream) % 3 == 0)
                prompter.abort();
            else
                prompter.close();
        }
        ASSERT_EQ(manager().deActivateScenario(name), common::RC_OK);
        ASSERT_EQ(prompter.outstanding(), 0);
    }
    for (char const* complaint : {"DefaultAudioOutput::write()", "buffers available", "obsolete", "pending chunks"})
        EXPECT_EQ(log.count(complaint), 0) << complaint;
}

} // namespace
} // namespace velora::test
