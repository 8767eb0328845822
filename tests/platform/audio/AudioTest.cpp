// The layer on ALSA's "null" and "file" devices, which every build has. They take no time to play or capture.
#include "tests/platform/audio/Clients.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/Original.h"
#include "tests/support/TempDir.h"

#include <alsa/asoundlib.h>
#include <future>

namespace {

/// What the next read or write answers in place of the device, if not 0.
std::atomic<int> gNextError{0};

/// How often the layer has tried to wake a suspended device, which these devices never are.
std::atomic<int> gResumes{0};

/// What the next look at the device's room answers in place of the device, if not 0.
std::atomic<int> gNextAvailError{0};

/// The most frames that one read or write moves.
std::atomic<snd_pcm_uframes_t> gMaxFrames{0};

} // namespace

// Takes the place of ALSA's own function in this program, so the layer calls it without knowing.
// The exchange fetches the error and clears it in one step: a stored error fails exactly one call,
// before the device is touched, and the next call goes through to ALSA.
snd_pcm_sframes_t snd_pcm_readi(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames)
{
    int const error = gNextError.exchange(0);
    return error != 0 ? error : ORIGINAL(snd_pcm_readi)(pcm, buffer, std::min(frames, gMaxFrames.load()));
}

// Shares its error with the read above, so whichever of the two is called first uses it up.
snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, void const* buffer, snd_pcm_uframes_t frames)
{
    int const error = gNextError.exchange(0);
    return error != 0 ? error : ORIGINAL(snd_pcm_writei)(pcm, buffer, std::min(frames, gMaxFrames.load()));
}

// Has an error of its own, so that a test can fail the look at the room without a read or write
// using that error up first.
snd_pcm_sframes_t snd_pcm_avail_update(snd_pcm_t* pcm)
{
    int const error = gNextAvailError.exchange(0);
    return error != 0 ? error : ORIGINAL(snd_pcm_avail_update)(pcm);
}

// Reports success without touching the device, so a test can tell a resume only by the count.
int snd_pcm_resume(snd_pcm_t* /*pcm*/)
{
    ++gResumes;
    return 0;
}

namespace velora::test {
namespace {

// In samples, not frames: the default shape's 256 frames of two channels.
constexpr std::size_t kPackage = 512;

// Gives each test its own ALSA configuration and its own files for what is played and captured. A
// test picks a device by the name it passes to `open`, and stores an error in the globals above to
// disturb it.
class PlatformAudio : public testing::Test
{
protected:
    PlatformAudio()
    {
        // `toFile` keeps what is played in "out", `fromFile` captures what a test has put into
        // "in", and `converting` sends playback through a linear rate converter to 44100 Hz before
        // `toFile`.
        std::string configuration = "pcm.null { type null }\n";
        configuration += "pcm.toFile { type file slave.pcm null file '" + folder.file("out") + "' }\n";
        configuration +=
            "pcm.fromFile { type file slave.pcm null file /dev/null infile '" + folder.file("in") + "' }\n";
        configuration += "pcm.converting { type rate converter linear slave { pcm toFile rate 44100 } }\n";
        // ALSA reads this file in place of its usual configuration, so the variable has to be set
        // before a test opens a device. The last argument replaces the path that the previous test
        // left behind.
        setenv("ALSA_CONFIG_PATH", folder.write("alsa.conf", configuration).c_str(), 1);
        // The globals outlive the fixture; an error that one test left unused would otherwise
        // strike the next.
        gNextError = 0;
        gResumes = 0;
        gNextAvailError = 0;
        // A package of 256 frames takes at least three calls, such as 100, 100 and 56, so the
        // layer has to carry on after short transfers. The initial 0 would let no frame through.
        gMaxFrames = 100; // not a divisor of the package
    }

    // Members are destroyed from the last to the first: the listener and the player close their
    // streams while the tapes, events and folder that a callback may use still exist.
    TempDir folder;
    Tape tape;
    Tape monitored;
    Event entered;
    Event proceed;
    Player player;
    Listener listener;
};

TEST_F(PlatformAudio, UninitializeUndoesOneInitialize)
{
    // These two answer nonzero for success, unlike the stream calls. The second undo finds nothing
    // left to undo and answers 0.
    EXPECT_NE(Vantrel_PAL_Audio_Initialize(), 0);
    EXPECT_NE(Vantrel_PAL_Audio_Uninitialize(), 0);
    EXPECT_EQ(Vantrel_PAL_Audio_Uninitialize(), 0);

    setenv("ALSA_CONFIG_PATH", folder.write("broken.conf", "pcm.a { {").c_str(), 1);
    EXPECT_EQ(Vantrel_PAL_Audio_Initialize(), 0);
}

TEST_F(PlatformAudio, AFailedOpenGivesTheReasonAndNoHandle)
{
    // The configuration has no device of this name, and ALSA's own reason has to come through as
    // text.
    EXPECT_STREQ(Vantrel_PAL_AudioOut_GetErrorText(player.open("unknown")), snd_strerror(-ENOENT));
    EXPECT_STREQ(Vantrel_PAL_AudioIn_GetErrorText(listener.open("unknown")), snd_strerror(-ENOENT));
    // Each shape has one bad field: zero channels, rate or package length, then the largest 32-bit
    // value as channels, package length or buffer count. For the listener, the last gives a buffer
    // of 80 * 4294967295 frames, which wraps to 4294967216.
    for (sShape const shape : {sShape{0, 8000, 80, 4},
                               {1, 0, 80, 4},
                               {1, 8000, 0, 4},
                               {~0U, 8000, 80, 4},
                               {1, 8000, ~0U, 4},
                               {1, 8000, 80, ~0U}}) {
        EXPECT_EQ(player.open("null", shape), VANTREL_PAL_AUDIO_INVALID_PARAMETER);
        EXPECT_EQ(listener.open("null", shape), VANTREL_PAL_AUDIO_INVALID_PARAMETER);
    }
    // The failed opens have left both handles null, and the calls have to answer that with an
    // error.
    EXPECT_EQ(player.write(numbered(kPackage)), VANTREL_PAL_AUDIO_INVALID_HANDLE);
    EXPECT_EQ(Vantrel_PAL_AudioIn_Start(listener.handle), VANTREL_PAL_AUDIO_INVALID_HANDLE);
}

TEST_F(PlatformAudio, OpeningSurvivesEachFailedAllocation)
{
    failEachAllocation([](HeapProbe& heap) {
        Player out;
        Listener in;
        // Exactly one of two things must hold in a run: both streams open, or an allocation
        // failed. The two clients are local, so each run closes what it opened.
        bool const opened = out.open("null") == kOk && in.open("null") == kOk;
        EXPECT_NE(opened, heap.hasFailed());
    });
}

TEST_F(PlatformAudio, PackagesOfAnyLengthReachTheDeviceInterleavedWhateverInterruptsIt)
{
    ASSERT_EQ(player.open("toFile"), kOk);
    Vantrel_PAL_AudioOut_Monitor_Device(player.handle, Tape::monitor<VANTREL_PAL_AUDIO_MONPOINT_WRITTEN_TO_DEVICE>,
                                        &monitored);
    // Three samples cannot be shared out between two channels. The refused package must leave no
    // trace in the file or on the monitor.
    EXPECT_EQ(player.write(numbered(3)), VANTREL_PAL_AUDIO_INVALID_PARAMETER) << "half a frame";

    Samples all;
    // Each size comes with the error that the device gives at its first write. The sizes are a
    // full package, 1538 samples (three packages and one frame), and 6 samples, far less than a
    // package.
    for (auto const& [size, error] : {std::pair<std::size_t, int>{kPackage, 0},
                                      {3 * kPackage + 2, -EPIPE},
                                      {kPackage, -EAGAIN},
                                      {kPackage, -ESTRPIPE},
                                      {6, -EINTR}}) {
        // Numbering goes on from the samples so far, at 0, 512, 2050, 2562 and 3074, so that a
        // lost, repeated or swapped stretch shows in the comparison.
        Samples const stereo = numbered(size, static_cast<int>(all.size()));
        all = concat(all, stereo);
        // Has to be stored before the package is handed over, because the layer's thread may write
        // to the device at once.
        gNextError = error;
        ASSERT_EQ(player.write(planarOf(stereo)), kOk);
        ASSERT_TRUE(player.waitUntilPlayed());
    }
    // The stream is ended and closed before the file is read, so that nothing is still on its way
    // there.
    EXPECT_EQ(Vantrel_PAL_AudioOut_EndOfStream(player.handle), kOk);
    EXPECT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);

    EXPECT_EQ(player.handle, nullptr);
    EXPECT_EQ(fromBytes(folder.read("out")), all);
    EXPECT_EQ(monitored.samples(), all);
}

TEST_F(PlatformAudio, ASuspendedDeviceGoesOnWhereItWas)
{
    ASSERT_EQ(player.open("toFile"), kOk);
    Samples const stereo = numbered(3 * kPackage);
    ASSERT_EQ(player.write(planarOf(slice(stereo, 0, kPackage))), kOk);
    ASSERT_TRUE(player.waitUntilPlayed());
    // The first package has been reported by now, so the suspension falls at the start of the
    // second write, which is 1024 samples long.
    gNextError = -ESTRPIPE;
    ASSERT_EQ(player.write(planarOf(slice(stereo, kPackage))), kOk);
    ASSERT_TRUE(player.waitUntilPlayed());
    EXPECT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);

    // One resume is enough, and the file shows that no sample was dropped or written twice around
    // it.
    EXPECT_EQ(gResumes, 1);
    EXPECT_EQ(fromBytes(folder.read("out")), stereo);
}

TEST_F(PlatformAudio, TheEndOfAStreamDoesNotStayInAlsasRateConverter)
{
    ASSERT_EQ(player.open("converting"), kOk);
    // 128 frames at 22050 Hz become 256 frames at 44100 Hz, which is 512 samples or one
    // `kPackage`. All samples are equal, so planar and interleaved look the same.
    ASSERT_EQ(player.write(Samples(kPackage / 2, 1024)), kOk);
    ASSERT_EQ(Vantrel_PAL_AudioOut_EndOfStream(player.handle), kOk);
    ASSERT_TRUE(player.waitUntilPlayed());
    ASSERT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);

    Samples const played = fromBytes(folder.read("out"));
    // The tolerance of 8 samples leaves room for values that the converter interpolates at the
    // edges, between silence and 1024.
    EXPECT_NEAR(std::count(played.begin(), played.end(), 1024), kPackage, 8);
}

TEST_F(PlatformAudio, ALostPlaybackDeviceReturnsItsPackagesAndRefusesMore)
{
    ASSERT_EQ(player.open("null"), kOk);
    gNextError = -ENODEV;
    // Accepted, since the loss only shows when the layer writes to the device. The package still
    // has to come back through the callback.
    ASSERT_EQ(player.write(numbered(kPackage)), kOk);
    ASSERT_TRUE(player.waitUntilPlayed());

    // The stored error is used up by now, so this refusal comes from the layer remembering the
    // loss. Abort and close must still succeed.
    EXPECT_EQ(player.write(numbered(kPackage)), -ENODEV);
    EXPECT_EQ(Vantrel_PAL_AudioOut_EndOfStream(player.handle), -ENODEV);
    EXPECT_EQ(Vantrel_PAL_AudioOut_Abort(player.handle), kOk);
    EXPECT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);
}

TEST_F(PlatformAudio, ADeviceLostBetweenTwoStreamsRefusesTheFirstPackageOfTheNext)
{
    ASSERT_EQ(player.open("null"), kOk);
    ASSERT_EQ(player.write(numbered(kPackage)), kOk);
    ASSERT_TRUE(player.waitUntilPlayed());
    // The stream is idle, so the layer looks at the device's room before it takes the next
    // package, and the caller gets the error straight from `write`. The second refusal is again
    // from memory, as the error is cleared after one look.
    gNextAvailError = -ENODEV;
    EXPECT_EQ(player.write(numbered(kPackage)), -ENODEV);
    EXPECT_EQ(player.write(numbered(kPackage)), -ENODEV);
    // A refused package is not reported through the callback as well.
    EXPECT_EQ(player.played, 1);
    EXPECT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);
}

TEST_F(PlatformAudio, AbortWaitsForARunningCallbackAndReportsTheRest)
{
    // Holds the first callback open until `proceed` is set, so that no later package can be
    // reported meanwhile.
    player.onPlayed = [&](int number) {
        if (number == 0) {
            entered.set();
            proceed.wait();
        }
    };
    ASSERT_EQ(player.open("null"), kOk);
    ASSERT_EQ(player.write(numbered(kPackage)), kOk);
    ASSERT_TRUE(entered.wait());
    // The first package has left the queue, as its callback is running. Four more fill the queue,
    // and the fifth is refused.
    for (std::uint32_t i = 0; i < sShape{}.bufferCount; ++i)
        ASSERT_EQ(player.write(numbered(kPackage)), kOk);
    EXPECT_EQ(player.write(numbered(kPackage)), VANTREL_PAL_AUDIO_QUEUE_FULL);

    // Runs in another thread because the abort has to block while the callback is held. The count
    // is taken the moment it returns.
    auto playedAfterAbort = std::async(std::launch::async, [&] {
        EXPECT_EQ(Vantrel_PAL_AudioOut_Abort(player.handle), kOk);
        return player.played.load();
    });
    EXPECT_EQ(playedAfterAbort.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    proceed.set();
    // All five accepted packages, 1 + 4, have been reported when the abort returns; the refused
    // one was never counted in `written`.
    EXPECT_EQ(playedAfterAbort.get(), player.written);

    ASSERT_EQ(player.write(numbered(kPackage)), kOk);
    EXPECT_TRUE(player.waitUntilPlayed());
}

TEST_F(PlatformAudio, EveryCallWorksFromInsideThePlayedCallback)
{
    HeapProbe const heap;
    // The callbacks nest: number 0 writes packages 1 and 2 and aborts, and the abort reports both
    // before it returns. Number 1 closes the stream inside that abort, so the handle is null once
    // number 0 goes on. `played` is then 2 and not 3, because number 0 has not returned itself.
    player.onPlayed = [&](int number) {
        if (number == 0) {
            EXPECT_EQ(player.write(numbered(kPackage)), kOk);
            EXPECT_EQ(player.write(numbered(kPackage)), kOk);
            EXPECT_EQ(Vantrel_PAL_AudioOut_EndOfStream(player.handle), kOk);
            EXPECT_EQ(Vantrel_PAL_AudioOut_Abort(player.handle), kOk);
            EXPECT_EQ(player.played, 2);
            EXPECT_EQ(player.handle, nullptr);
            proceed.set();
        } else if (number == 1) {
            // Inside the abort, which is inside the first callback.
            EXPECT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);
        }
    };
    ASSERT_EQ(player.open("null"), kOk);
    ASSERT_EQ(player.write(numbered(kPackage)), kOk);

    ASSERT_TRUE(proceed.wait());
    EXPECT_TRUE(player.waitUntilPlayed());
    // The stream was closed from inside its own callback and can let go of its memory only after
    // that has returned, so the count is polled.
    EXPECT_TRUE(eventually([&] { return heap.liveBlocks() == 0; }));
}

TEST_F(PlatformAudio, AbortAndCloseGetThroughWhileTheCallbackKeepsWriting)
{
    // Each report brings a new package, so the stream would never run out by itself. Once an abort
    // or the close refuses the write, the chain ends.
    player.onPlayed = [&](int) { player.write(numbered(kPackage)); };
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(player.open("null"), kOk);
        ASSERT_EQ(player.write(numbered(kPackage)), kOk);
        // Two aborts run at the same time, and both must return although the callback keeps
        // writing.
        auto other = std::async(std::launch::async, [&] { return Vantrel_PAL_AudioOut_Abort(player.handle); });
        EXPECT_EQ(Vantrel_PAL_AudioOut_Abort(player.handle), kOk);
        EXPECT_EQ(other.get(), kOk);
        EXPECT_EQ(Vantrel_PAL_AudioOut_Close(&player.handle), kOk);
        // No callback can come after the close, so the counts are final: each accepted package was
        // reported once. They add up over the rounds.
        ASSERT_EQ(player.played, player.written);
    }
}

TEST_F(PlatformAudio, CaptureDeliversPlanarPackagesThroughAnOverrunUntilTheDeviceIsLost)
{
    // Indexed by package: after package 0 a read fails with -EAGAIN, after 1 with -EPIPE, after 2
    // with -EINTR, and after 3 with -ENODEV, which ends the capture. The input is exactly these
    // four packages, 2048 samples.
    std::vector<int> const errorAfterPackage{-EAGAIN, -EPIPE, -EINTR, -ENODEV};
    Samples const stereo = numbered(errorAfterPackage.size() * kPackage);
    folder.write("in", toBytes(stereo));
    listener.onPackage = [&](short const* samples, std::size_t count) {
        // `packages` goes up only after this callback returns, so here it is the number of the
        // current package, from 0.
        EXPECT_EQ(Samples(samples, samples + count), planarOf(slice(stereo, listener.packages * kPackage, kPackage)));
        gNextError = errorAfterPackage.at(listener.packages);
    };
    ASSERT_EQ(listener.open("fromFile"), kOk);
    Vantrel_PAL_AudioIn_Monitor_Device(listener.handle, Tape::monitor<VANTREL_PAL_AUDIO_MONPOINT_READ_FROM_DEVICE>,
                                       &monitored);
    ASSERT_EQ(Vantrel_PAL_AudioIn_Start(listener.handle), kOk);
    ASSERT_TRUE(eventually([&] { return listener.errors > 0; }));

    EXPECT_EQ(Vantrel_PAL_AudioIn_Close(&listener.handle), kOk);
    EXPECT_EQ(listener.handle, nullptr);
    EXPECT_EQ(listener.errors, 1);
    EXPECT_EQ(listener.lastError, -ENODEV);
    EXPECT_EQ(monitored.samples(), stereo);
}

TEST_F(PlatformAudio, CaptureCanBeRestartedAndNoCallbackOutlastsStop)
{
    bool running = false; // not atomic, so that ThreadSanitizer sees a callback outside start and stop
    listener.onPackage = [&](short const*, std::size_t) {
        EXPECT_TRUE(running);
        // Stop waits for a running callback to end, so from inside one it would wait for itself;
        // the layer has to refuse instead.
        EXPECT_EQ(Vantrel_PAL_AudioIn_Stop(listener.handle), VANTREL_PAL_AUDIO_CALLED_FROM_CALLBACK);
    };
    ASSERT_EQ(listener.open("null"), kOk);
    for (int round = 0; round < 10; ++round) {
        // Each round must bring a package of its own; those of earlier rounds do not count.
        int const before = listener.packages;
        running = true;
        ASSERT_EQ(Vantrel_PAL_AudioIn_Start(listener.handle), kOk);
        // Starting a stream that already runs is no error, and one stop is enough after it.
        ASSERT_EQ(Vantrel_PAL_AudioIn_Start(listener.handle), kOk);
        EXPECT_TRUE(eventually([&] { return listener.packages > before; }));
        ASSERT_EQ(Vantrel_PAL_AudioIn_Stop(listener.handle), kOk);
        running = false;
    }
    EXPECT_EQ(listener.errors, 0);
}

} // namespace
} // namespace velora::test
