// The layer on a device that plays in real time.
#include "tests/devices/SoundServer.h"
#include "tests/platform/audio/Clients.h"

namespace velora::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFrames = sShape{}.samplesPerChannel;
constexpr std::size_t kPackage = 2 * kFrames;

// Plays to the server and captures from it at the same time, so that a test can compare what it
// played with what comes back. The two channels go to separate tapes.
class OnASoundServer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        // Packages are planar: the first 256 samples are the left channel, the next 256 the right.
        listener.onPackage = [this](short const* samples, std::size_t) {
            left.add(samples, kFrames);
            right.add(samples + kFrames, kFrames);
        };
        ASSERT_EQ(listener.open("default"), kOk);
        ASSERT_EQ(Vantrel_PAL_AudioIn_Start(listener.handle), kOk);
        // Capture must be running before a test plays anything, or the beginning would be missing
        // from the tapes.
        ASSERT_TRUE(eventually([&] { return listener.packages > 0; }));
    }

    /// Plays `samples` on the left channel and their negatives on the right, to the end.
    void play(Samples const& samples, int bufferCount)
    {
        for (std::size_t first = 0; first < samples.size(); first += kFrames) {
            // Keeps at most `bufferCount` packages unreported. With 1, each package waits until
            // the one before it is reported.
            ASSERT_TRUE(eventually([&] { return player.written - player.played < bufferCount; }));
            // The last part may be shorter: a stream of 20 * 256 + 50 samples ends with a part of
            // 50 per channel.
            Samples const part = slice(samples, first, kFrames);
            ASSERT_EQ(player.write(concat(part, negated(part))), kOk);
        }
        ASSERT_EQ(Vantrel_PAL_AudioOut_EndOfStream(player.handle), kOk);
        ASSERT_TRUE(player.waitUntilPlayed());
    }

    static Samples negated(Samples samples)
    {
        // -32768 has no counterpart in 16 bits, so tests must stay above it.
        for (short& sample : samples)
            sample = static_cast<short>(-sample);
        return samples;
    }

    [[nodiscard]] bool hears(short sample) const
    {
        // Looks on the right tape, which is filled after the left one in the same callback: once
        // the value is there, the left tape has its part too. The whole tape is searched, so the
        // value must not have been played earlier in the test.
        return eventually([&] {
            Samples const heard = right.samples();
            return std::find(heard.begin(), heard.end(), -sample) != heard.end();
        });
    }

    // Declared first and so destroyed last, after the player and the listener have closed their
    // streams.
    SoundServer server{2};
    Tape left;
    Tape right;
    Player player;
    Listener listener;
};

TEST_F(OnASoundServer, WhatIsPlayedComesBackBitExact)
{
    // The device runs dry between the streams; the second is shorter than a period.
    Samples const all = numbered(30 * kFrames + 70, 1);
    // The 7750 samples are split into 5170, 20 and 2560. They are numbered from 1, as a sample of
    // 0 could not be told from silence.
    Samples const streams[] = {slice(all, 0, 20 * kFrames + 50), slice(all, 20 * kFrames + 50, 20),
                               slice(all, 20 * kFrames + 70)};
    ASSERT_EQ(player.open("default", {2, SoundServer::kRate, kFrames, 8}), kOk);
    for (Samples const& stream : streams) {
        // A failed assertion inside `play` only leaves `play`; this wrapper ends the test as well.
        ASSERT_NO_FATAL_FAILURE(play(stream, 8));
        // Waits until the last sample has come back, so the next stream starts on a device that
        // has run dry.
        ASSERT_TRUE(hears(stream.back()));
    }
    EXPECT_EQ(withoutSilence(left.samples()), all);
    EXPECT_EQ(withoutSilence(right.samples()), negated(all));
}

TEST_F(OnASoundServer, TwoBuffersAreEnoughAndUnderrunsLoseNothing)
{
    Samples const all = numbered(10 * kFrames, 1);
    ASSERT_EQ(player.open("default", {2, SoundServer::kRate, kFrames, 2}), kOk);
    // The stream has two buffers but only one package is under way at a time, so the device may
    // run dry between packages. That may add silence but must not cost a sample.
    ASSERT_NO_FATAL_FAILURE(play(all, 1));
    ASSERT_TRUE(hears(all.back()));
    EXPECT_EQ(withoutSilence(left.samples()), all);
}

TEST_F(OnASoundServer, APackageIsNotReportedBeforeItCanHaveBeenPlayed)
{
    // All of them fit into the device at once, and none can have been played before its last sample was due.
    constexpr int kPackages = 8;
    // In frames per channel, so each package lasts 100 ms.
    constexpr std::uint32_t kTenthOfASecond = SoundServer::kRate / 10;
    auto const start = std::chrono::steady_clock::now();
    // Package 0 may be reported after 100 ms at the earliest, package 7 after 800 ms. The clock
    // starts before the stream is opened, so the time taken by opening cannot make a report look
    // too early.
    player.onPlayed = [&](int number) { EXPECT_GE(std::chrono::steady_clock::now() - start, (number + 1) * 100ms); };
    ASSERT_EQ(player.open("default", {2, SoundServer::kRate, kTenthOfASecond, kPackages}), kOk);
    for (int i = 0; i < kPackages; ++i)
        ASSERT_EQ(player.write(numbered(2 * kTenthOfASecond)), kOk);
    EXPECT_TRUE(player.waitUntilPlayed());
}

TEST_F(OnASoundServer, AbortSilencesTheDeviceAndTheNextStreamPlays)
{
    constexpr std::size_t kTwoMinutes = 120 * SoundServer::kRate;
    ASSERT_EQ(player.open("default"), kOk);
    // Long enough that the abort surely falls into it. The right channel is the negative of the
    // left, as `hears` expects.
    ASSERT_EQ(player.write(concat(Samples(kTwoMinutes, 1), Samples(kTwoMinutes, -1))), kOk);
    ASSERT_EQ(player.write(Samples(kPackage, 2)), kOk);
    ASSERT_TRUE(hears(1));

    EXPECT_EQ(Vantrel_PAL_AudioOut_Abort(player.handle), kOk);
    EXPECT_EQ(player.played, 2);
    // The package that was cut short counts as not played, like the one that never began.
    EXPECT_EQ(player.unplayed, 2);

    Samples const next = numbered(2 * kFrames, 3);
    ASSERT_NO_FATAL_FAILURE(play(next, 2));
    ASSERT_TRUE(hears(next.back()));
    Samples heard = withoutSilence(left.samples());
    // Drops only the leading 1s, which were heard before the abort. A 2 from the queued package,
    // or a 1 that came later, would stay and fail the comparison; the next stream starts at 3 to
    // differ from both.
    heard.erase(heard.begin(), std::find_if(heard.begin(), heard.end(), [](short sample) { return sample != 1; }));
    EXPECT_EQ(heard, next);
}

TEST_F(OnASoundServer, LosingTheServerEndsBothStreamsWithAnError)
{
    ASSERT_EQ(player.open("default"), kOk);
    // Both channels hold -1, which is what `hears(1)` looks for on the right.
    ASSERT_EQ(player.write(Samples(2 * 120 * SoundServer::kRate, -1)), kOk);
    ASSERT_TRUE(hears(1));
    server.kill();

    // Lost with the server, and not played.
    ASSERT_TRUE(player.waitUntilPlayed());
    EXPECT_EQ(player.unplayed, 1);
    // Errors from the system are negative, so this tells them from the layer's own success code.
    EXPECT_LT(player.write(numbered(kPackage)), 0);
    EXPECT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);
    // The listener learns of the loss in its own thread, so its error may come later than the
    // player's.
    EXPECT_TRUE(eventually([&] { return listener.lastError < 0; }));
    EXPECT_EQ(Vantrel_PAL_AudioIn_Close(&listener.handle), kOk);
    EXPECT_STREQ(Vantrel_PAL_AudioOut_GetErrorText(player.open("default")), "Connection refused");
}

} // namespace
} // namespace velora::test
