/*
 * Plays and captures sound through a SoundServer that the tests kill and replace, and checks what
 * comes back to the two ends of each chain. A TestProducer feeds the speaker and collects a report
 * for each chunk, while a TestConsumer behind the microphone counts announcements and closes.
 * Reports arrive while the test runs on, so results are awaited with eventually() before they are
 * compared. Those counters run on from round to round, hence the many snapshots taken before a
 * step. A server must be running before a scenario is activated, and a dead one is destroyed
 * before its successor is built. The last test needs no server and uses ALSA's "null" device.
 */
#include "tests/devices/SoundServer.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

namespace velora::test {
namespace {

constexpr int kFrames = 256;

class Loopback : public ManagerTest
{
protected:
    /// Scenario "kept" joins `other` to the device "keptOpen", and "reopened" to "reopening", which opens for each
    /// stream; both have the server's format and `settings`. A speaker follows `other`, a microphone precedes it.
    common::ResultCode configureBothModes(char const* type, std::string const& settings, std::string const& other)
    {
        // The type decides both the order of the chain and which open_close key is written, so any
        // type other than "DefaultAudioOutput" is treated as an input.
        bool const isOutput = std::string(type) == "DefaultAudioOutput";
        auto const path = [&](std::string const& device) {
            return isOutput ? std::vector<std::string>{other, device} : std::vector<std::string>{device, other};
        };
        // `settings` is pasted between two members, so it must end in a comma, as `"buffer_count":
        // 10, ` does. The brace that closes the device object is added here, and the opening one
        // comes with the name below.
        std::string const rest =
            R"("type": ")" + std::string(type) + R"(", )" + settings + formatJson(SoundServer::kRate, kFrames) + '}';
        std::string const eachStream =
            isOutput ? R"("open_close_for_each_playback": true, )" : R"("open_close_for_each_capture": true, )";
        return configure({chain("kept", path("keptOpen")), chain("reopened", path("reopening"))},
                         {R"({"name": "keptOpen", )" + rest, R"({"name": "reopening", )" + eachStream + rest});
    }
};

int countDeviceLines(std::vector<std::string> const& lines)
{
    // rfind() with position 0 can match only at the start of the line, so this is a prefix test. A
    // line that merely mentions the class further on is not counted.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](std::string const& line) {
        return line.rfind("DefaultAudioOutput::", 0) == 0;
    }));
}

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
    // The microphone must already be delivering before the prompt starts, or the first samples
    // would be played with nobody capturing them.
    ASSERT_TRUE(eventually([&] { return recogniser.announcements > 0; }));

    constexpr std::size_t kChunks = 40;
    // 40 * 256 - 100 gives 10140 samples, which is 39 full chunks and one of 156, so the producer
    // still reports 40 chunks. Counting from 1 keeps zeros out of the prompt, so stripping the
    // silence around it cannot remove a sample of its own.
    Samples const prompt = numbered(kChunks * kFrames - 100, 1);
    prompter.pushAll(prompt);
    prompter.close();
    ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() == kChunks; }));
    EXPECT_TRUE(eventually([&] { return withoutSilence(recogniser.samples()).size() >= prompt.size(); }));
    // The wait above looks at the number of samples alone. This comparison finds gaps, repetitions
    // and changed values.
    EXPECT_EQ(withoutSilence(recogniser.samples()), prompt);
    EXPECT_THAT(log.errors(), testing::IsEmpty());

    server.kill();
    // The consumer learns of the loss as the one close of its stream. Both scenarios must still
    // deactivate normally afterwards.
    EXPECT_TRUE(eventually([&] { return recogniser.closes == 1; }));
    EXPECT_TRUE(log.has("received error from audio device"));
    EXPECT_EQ(manager().deActivateScenario("speak"), common::RC_OK);
    EXPECT_EQ(manager().deActivateScenario("listen"), common::RC_OK);
}

/// The prompt goes on after the server is gone, and the host neither deactivates nor reactivates anything.
TEST_F(Loopback, ALostSpeakerEndsItsStreamAndTheNextStreamPlaysOnTheServerThatReplacesIt)
{
    auto server = std::make_unique<SoundServer>(1);
    ASSERT_TRUE(server->isRunning());
    TestProducer prompter("prompter", pcm(SoundServer::kRate, kFrames));
    ASSERT_EQ(configureBothModes("DefaultAudioOutput", R"("buffer_count": 10, )", "prompter"), common::RC_OK);
    auto const count = [&](audio::IAudioSource::eConsumptionType type) {
        auto const all = prompter.consumptions();
        return std::count_if(all.begin(), all.end(), [&](sConsumption const& report) { return report.type == type; });
    };

    // Reports of both rounds pile up in the one producer, so the target grows through 40, 60, 100
    // and 120.
    std::size_t expected = 0;
    for (char const* name : {"kept", "reopened"}) {
        SCOPED_TRACE(name);
        log.clear();
        ASSERT_EQ(manager().activateScenario(name), common::RC_OK);
        // Taken before the push, so that the wait below sees at least three chunks of this round
        // played. The server then dies in the middle of a stream and not before it.
        auto const consumed = count(audio::IAudioSource::CT_CONSUMED);

        prompter.active = true;
        prompter.pushAll(numbered(40 * kFrames, 1));
        ASSERT_TRUE(eventually([&] { return count(audio::IAudioSource::CT_CONSUMED) > consumed + 2; }));
        server->kill();
        prompter.close();
        expected += 40;
        // Every chunk must be reported, whether it was played, was lost in the device or came
        // after the loss. A chunk that was dropped silently would leave this wait to time out.
        ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() == expected; }));
        EXPECT_GT(count(audio::IAudioSource::CT_ABORTED), 0);
        // The device output finds the loss in a report or in a write, whichever comes first, and is the only one to
        // tell of it.
        EXPECT_EQ(log.count("audio output device lost") + log.count("Vantrel_PAL_AudioOut_Write() failed"), 1);
        EXPECT_EQ(countDeviceLines(log.errors()), 1);
        EXPECT_EQ(log.errors().size(), 1U);
        EXPECT_EQ(countDeviceLines(log.warnings()), 0);

        server.reset(); // first, since it takes its configuration with it
        server = std::make_unique<SoundServer>(1);
        ASSERT_TRUE(server->isRunning());
        // The lost stream has left its aborted chunks in the total, so only an unchanged count
        // shows that none of the next 20 was aborted.
        auto const aborted = count(audio::IAudioSource::CT_ABORTED);
        prompter.active = true;
        prompter.pushAll(numbered(20 * kFrames, 1));
        prompter.close();
        expected += 20;
        ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() == expected; }));
        EXPECT_EQ(count(audio::IAudioSource::CT_ABORTED), aborted) << "the next stream is played whole";
        EXPECT_EQ(manager().deActivateScenario(name), common::RC_OK);
        EXPECT_EQ(prompter.outstanding(), 0);
    }
}

/// The host streams on at its pace, as a live input does, while the server stays away for several periods of the retry.
TEST_F(Loopback, ASpeakerThatStaysLostLogsOneErrorAndPlaysAgainOnceTheServerIsBack)
{
    auto server = std::make_unique<SoundServer>(1);
    ASSERT_TRUE(server->isRunning());
    TestProducer prompter("prompter", pcm(SoundServer::kRate, kFrames));
    ASSERT_EQ(configureBothModes("DefaultAudioOutput", R"("buffer_count": 10, )", "prompter"), common::RC_OK);
    // The test counts at least three failed attempts to open, yet allows one error and no warning.
    // At least two of those lines must therefore be logged below warning level, and the log has to
    // capture that level too.
    log.setLevel(common::logging::LL_INFO);
    ASSERT_EQ(manager().activateScenario("kept"), common::RC_OK);
    prompter.active = true;
    // The predicate has a side effect: each poll pushes one more chunk and sleeps 10 ms before it
    // asks `done`. The stream therefore goes on for as long as the test waits, also while there is
    // no server.
    auto const streamUntil = [&](auto done) {
        return eventually([&] {
            prompter.push(numbered(kFrames));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return done();
        });
    };

    auto const played = [&] {
        auto const all = prompter.consumptions();
        return std::count_if(all.begin(), all.end(), [](sConsumption const& report) {
            return report.type == audio::IAudioSource::CT_CONSUMED;
        });
    };

    ASSERT_TRUE(streamUntil([&] { return played() > 5; }));
    server->kill();
    // Three failed attempts show that the output keeps trying and does not give up after the
    // first.
    ASSERT_TRUE(streamUntil([&] { return log.count("unable to open audio output device") >= 3; }));
    server.reset();
    server = std::make_unique<SoundServer>(1);
    ASSERT_TRUE(server->isRunning());
    // Counted once the new server runs, so the six further chunks awaited below were played after
    // the outage.
    auto const before = played();
    ASSERT_TRUE(streamUntil([&] { return played() > before + 5; }));
    prompter.close();
    EXPECT_EQ(manager().deActivateScenario("kept"), common::RC_OK);

    auto const errors = log.errors();
    EXPECT_EQ(errors.size(), 1U) << testing::PrintToString(errors);
    EXPECT_EQ(countDeviceLines(errors), 1);
    EXPECT_THAT(log.warnings(), testing::IsEmpty());
    EXPECT_EQ(log.count("audio output device takes data again."), 1);
}

/// A host that waits for "played" to know what the user heard, as the prompt sync does, must not be told of chunks that
/// went down with the server.
TEST_F(Loopback, WhatALostSpeakerHeldGoesBackAborted)
{
    TestProducer prompter("prompter", pcm(SoundServer::kRate, kFrames));
    // Configuring works with no server running. Each round starts its own before it activates the
    // scenario.
    ASSERT_EQ(configureBothModes("DefaultAudioOutput", R"("buffer_count": 10, )", "prompter"), common::RC_OK);
    for (char const* name : {"kept", "reopened"}) {
        SCOPED_TRACE(name);
        auto server = std::make_unique<SoundServer>(1);
        ASSERT_TRUE(server->isRunning());
        log.clear();
        std::size_t const before = prompter.consumptions().size();
        ASSERT_EQ(manager().activateScenario(name), common::RC_OK);

        // Once the producer has given all, what is outstanding is in the device: about 90 ms of it.
        constexpr std::size_t kChunks = 40;
        prompter.active = true;
        prompter.pushAll(numbered(kChunks * kFrames, 1));
        // At least 32 of the 40 chunks have been reported by now, so at most 8 are left in the
        // device when the server goes.
        ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() >= before + kChunks - 8; }));
        // Reports that had come in before the server went. If this is 33, at most 35 may end up as
        // consumed and the other 5 or more must be aborted.
        auto const heard = static_cast<long>(prompter.consumptions().size() - before);
        server.reset();
        ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() == before + kChunks; }));

        // Two may have been played while the server went down.
        auto const all = prompter.consumptions();
        EXPECT_LE(
            std::count_if(all.begin() + static_cast<long>(before), all.end(),
                          [](sConsumption const& report) { return report.type == audio::IAudioSource::CT_CONSUMED; }),
            heard + 2);
        // Nothing is left to write at this point, so the loss can only show in a report, and the
        // error must be the one of that path.
        EXPECT_THAT(log.errors(), testing::ElementsAre(testing::HasSubstr("audio output device lost")));
        prompter.close();
        EXPECT_EQ(manager().deActivateScenario(name), common::RC_OK);
        EXPECT_THAT(log.warnings(), testing::IsEmpty());
    }
}

TEST_F(Loopback, ASpeakerLostBetweenTwoStreamsPlaysTheSecondWhole)
{
    auto server = std::make_unique<SoundServer>(1);
    ASSERT_TRUE(server->isRunning());
    TestProducer prompter("prompter", pcm(SoundServer::kRate, kFrames));
    ASSERT_TRUE(
        run({chain("speak", {"prompter", "speaker"})},
            {R"({"name": "speaker", "type": "DefaultAudioOutput", )" + formatJson(SoundServer::kRate, kFrames) + '}'}));
    prompter.active = true;
    prompter.pushAll(numbered(5 * kFrames, 1));
    prompter.close();
    // All five chunks are back before the server is killed, so the loss hits an idle speaker that
    // holds nothing.
    ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() == 5; }));
    server->kill();
    server.reset();
    server = std::make_unique<SoundServer>(1);
    ASSERT_TRUE(server->isRunning());

    prompter.active = true;
    prompter.pushAll(numbered(20 * kFrames, 1));
    prompter.close();
    // The 5 chunks of the first stream and the 20 of the second. All of them must be consumed and
    // no error logged, since the loss cost no data.
    ASSERT_TRUE(eventually([&] { return prompter.consumptions().size() == 25; }));
    auto const all = prompter.consumptions();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](sConsumption const& report) {
        return report.type == audio::IAudioSource::CT_CONSUMED;
    }));
    EXPECT_THAT(log.errors(), testing::IsEmpty());
    EXPECT_EQ(manager().deActivateScenario("speak"), common::RC_OK);
}

TEST_F(Loopback, ALostMicrophoneStartsAgainOnTheServerThatReplacesIt)
{
    TestConsumer recogniser("recogniser");
    ASSERT_EQ(configureBothModes("DefaultAudioInput", R"("buffer_count": 1000, "start_capture_time_out": 30000, )",
                                 "recogniser"),
              common::RC_OK);
    for (char const* name : {"kept", "reopened"}) {
        SCOPED_TRACE(name);
        auto server = std::make_unique<SoundServer>(1);
        ASSERT_TRUE(server->isRunning());
        ASSERT_EQ(manager().activateScenario(name), common::RC_OK);
        ASSERT_EQ(recogniser.start(), common::RC_OK);
        ASSERT_TRUE(eventually([&] { return recogniser.announcements > 0; }));
        // The count carries over from the round before, so the loss is recognised by an increase
        // and not by a fixed value.
        int const closes = recogniser.closes;
        server->kill();
        // The consumer has to see its stream closed before it starts another one on the new
        // server.
        ASSERT_TRUE(eventually([&] { return recogniser.closes > closes; }));

        server.reset();
        server = std::make_unique<SoundServer>(1);
        ASSERT_TRUE(server->isRunning());
        // Read before start(), so the wait asks for at least six announcements from the new
        // server. A start() is all it takes: the scenario stays active throughout.
        int const announced = recogniser.announcements;
        EXPECT_EQ(recogniser.start(), common::RC_OK);
        EXPECT_TRUE(eventually([&] { return recogniser.announcements > announced + 5; }));
        EXPECT_EQ(recogniser.stop(), common::RC_OK);
        EXPECT_EQ(manager().deActivateScenario(name), common::RC_OK);
    }
}

/// The "null" device plays at once, so its thread is nearly always inside a report when the host steps in.
TEST_F(Loopback, StreamsAbortsAndDisconnectionsRaceWithTheLayersOwnThread)
{
    // Must be set before the first activation opens the device. setenv() copies its arguments, so
    // the temporary string may go at the end of the statement.
    setenv("ALSA_CONFIG_PATH", folder.write("alsa.conf", "pcm.default { type null }").c_str(), 1);
    TestProducer prompter("prompter", pcm(SoundServer::kRate, kFrames));
    ASSERT_EQ(configureBothModes("DefaultAudioOutput", R"("buffer_count": 2, )", "prompter"), common::RC_OK);

    for (int round = 0; round < 40; ++round) {
        char const* const name = round % 2 == 0 ? "kept" : "reopened";
        ASSERT_EQ(manager().activateScenario(name), common::RC_OK);
        for (int stream = 0; stream < 5; ++stream) {
            prompter.active = true;
            // Streams of 1 to 5 chunks meet a device with 2 buffers, so some fit into it whole and
            // others must wait for a buffer to come back.
            prompter.pushAll(numbered((1 + stream) * kFrames));
            // The remainder shifts the abort from round to round: round 0 aborts streams 0 and 3,
            // round 1 stream 2, round 2 streams 1 and 4. Each length is thus aborted in some
            // rounds and closed in others.
            if ((round + stream) % 3 == 0)
                prompter.abort();
            else
                prompter.close();
        }
        // Nothing waits for the last stream here, so the deactivation itself has to bring back
        // every chunk before it returns. That is why outstanding() is then read without
        // eventually().
        ASSERT_EQ(manager().deActivateScenario(name), common::RC_OK);
        ASSERT_EQ(prompter.outstanding(), 0);
    }
    for (char const* complaint : {"DefaultAudioOutput::write()", "buffers available", "obsolete", "pending chunks"})
        EXPECT_EQ(log.count(complaint), 0) << complaint;
}

} // namespace
} // namespace velora::test
