#include "tests/devices/SoundServer.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

namespace velora::test {
namespace {

using Loopback = ManagerTest;

TEST_F(Loopback, WhatOneScenarioPlaysAnotherCapturesUntilTheServerIsGone)
{
    constexpr int kFrames = 256;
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

} // namespace
} // namespace velora::test
