/*
 * Checks when the PAL adapters raise their timeout alerts, on a manual clock that moves in
 * wake-ups of 250 ms. A hung call is imitated by letting time pass inside a scripted device call,
 * so the alert has to appear before that call returns. Missing packages are imitated by not
 * capturing or playing any while time goes on. Both fixtures share expectAlertAfter(), which pins
 * an alert to a single wake-up and then clears the log for the next check.
 */
#include "audio/endpoints/PalAudioInputAdapter.h"
#include "audio/endpoints/PalAudioOutputAdapter.h"
#include "tests/audio/endpoints/devices/DeviceFixture.h"

namespace velora::test {
namespace {

using namespace audio;
using testing::ElementsAre;
using testing::IsEmpty;

class Watchdog : protected sHardware, public testing::Test
{
protected:
    /// Nothing is reported until the last wake-up of the time, and then this alone.
    void expectAlertAfter(int milliseconds, std::string const& adapter, std::string const& token)
    {
        // Stops one wake-up short of the deadline. For 5000 ms, 19 wake-ups must stay silent and
        // the 20th must report. `milliseconds` has to be a multiple of 250, since pass() moves in
        // whole steps.
        pass(milliseconds - 250);
        EXPECT_THAT(log.errors(), IsEmpty()) << token;
        pass(250);
        EXPECT_THAT(log.errors(), ElementsAre(adapter + "::" + adapter +
                                              "(): RED ALERT !!! Timeout detected for: " + token + " [dev=\"card\"]."));
        log.clear();
    }

    void expectSilence()
    {
        // Longer than the 5000 ms that a hung device call is given.
        pass(6000);
        EXPECT_THAT(log.errors(), IsEmpty());
    }

    LogCapture log;
    ResultCode result = RC_OK;
};

class InputWatchdog : public Watchdog
{
protected:
    void expectAlertAfter(int milliseconds, std::string const& token)
    {
        Watchdog::expectAlertAfter(milliseconds, "PalAudioInputAdapter", "VANTREL_PAL_AUDIOIN_" + token);
    }
};

TEST_F(InputWatchdog, ReportsEachHungCallOnceAndLetsItFinish)
{
    // Constructed with another device name than open() gets. The alerts are expected to name
    // "card", the one given to open().
    PalAudioInputAdapter adapter("in", "earlier", 1, kRate, kFrames, 3, 0, -1, result);
    microphone.during("Open", [&] { expectAlertAfter(5000, "OPEN_DEVICE"); });
    microphone.during("Monitor", [&] { expectAlertAfter(5000, "MONITOR_DEVICE"); });
    // The silence after the alert shows that a call that goes on hanging is not reported again.
    microphone.during("Start", [&] { expectAlertAfter(5000, "START"), expectSilence(); });
    microphone.during("Stop", [&] { expectAlertAfter(5000, "STOP"); });
    microphone.during("Close", [&] { expectAlertAfter(5000, "CLOSE"); });

    EXPECT_EQ(adapter.open("card"), RC_OK);
    EXPECT_EQ(adapter.monitor(nullptr, nullptr), RC_OK);
    EXPECT_EQ(adapter.start(), RC_OK);
    EXPECT_EQ(adapter.stop(), RC_OK);
    EXPECT_EQ(adapter.close(), RC_OK);
    EXPECT_EQ(microphone.calls(), "Open Monitor Start Stop Close");
}

TEST_F(InputWatchdog, DeadlinesGrowWithThePackages)
{
    struct sCase
    {
        int frames, timeOut, first, gap;
    };
    // 1200 ms is noticed at the next wake-up, 1250. In the second row a package has 4000 frames,
    // which is 250 ms at 16000 Hz, and the alerts come at 3750 and 6250 although the configured
    // time is the same.
    for (sCase const& row : {sCase{kFrames, 1200, 1250, 5000}, sCase{kRate / 4, 1200, 3750, 6250}}) {
        PalAudioInputAdapter adapter("in", "card", 1, kRate, row.frames, 3, 0, row.timeOut, result);
        ASSERT_EQ(adapter.open("card"), RC_OK);
        ASSERT_EQ(adapter.start(), RC_OK);
        expectAlertAfter(row.first, "CB_PACKAGE_CAPTURED_EOS_SIMULATION");
        // Before the first package the alert carries the token of the simulated end of stream.
        // After it, the time counts from the last package and the token is another.
        microphone.capture(package(0));
        expectAlertAfter(row.gap, "CB_PACKAGE_CAPTURED");
        ASSERT_EQ(adapter.close(), RC_OK);
    }
}

TEST_F(InputWatchdog, ExpectsNoPackagesAfterAFailedStartOrAStop)
{
    {
        PalAudioInputAdapter adapter("in", "card", 1, kRate, kFrames, 3, 0, 1200, result);
        ASSERT_EQ(adapter.open("card"), RC_OK);
        microphone.fail("Start");
        EXPECT_EQ(adapter.start(), RC_ERROR);
        expectSilence();

        microphone.fail("Start", false);
        // A package that arrives while the device is stopping must not start the wait for a next
        // one.
        microphone.during("Stop", [&] { microphone.capture(package(0)); });
        ASSERT_EQ(adapter.start(), RC_OK);
        ASSERT_EQ(adapter.stop(), RC_OK);
        expectSilence();
    }
    // The adapter was stopped but not closed, so its destructor, run at the end of the block, had
    // to do it.
    EXPECT_TRUE(log.has("~PalAudioInputAdapter(): : pal device still open, trying to close."));
}

class OutputWatchdog : public Watchdog
{
protected:
    void SetUp() override { ASSERT_EQ(adapter.open("card"), RC_OK); }

    // Takes the whole token, unlike the input's version, because the token of a hung callback
    // begins differently from the others.
    void expectAlertAfter(int milliseconds, std::string const& token)
    {
        Watchdog::expectAlertAfter(milliseconds, "PalAudioOutputAdapter", token);
    }

    // Passes the address of `callback` as user data, so the function must outlive the report. The
    // function pointer is the same for every call; the user data alone tells two callbacks apart.
    ResultCode write(std::function<void()>& callback)
    {
        auto const call = [](void* user, short const*, eVantrel_PAL_AudioOut_Error) {
            (*static_cast<std::function<void()>*>(user))();
        };
        return adapter.write(samples.data(), kFrames, call, &callback);
    }

    Samples const samples = package(0);
    // Declared before the adapter, which is handed its address, and so destroyed after it.
    std::function<void()> onPlayed = [] {};

    /// Its long packages give the reports 6250 ms, which tells that deadline from the others.
    PalAudioOutputAdapter adapter{"out", "earlier", 1, kRate, kRate / 4, 3, 0, result};
};

TEST_F(OutputWatchdog, ReportsEachHungCallAndAHungCallback)
{
    speaker.during("Write", [&] { expectAlertAfter(5000, "VANTREL_PAL_AUDIOOUT_WRITE"); });
    onPlayed = [&] { expectAlertAfter(5000, "ZQ_SDK_AUDIOOUT_CB_PACKAGE_PLAYED"); };
    speaker.during("EndOfStream", [&] { expectAlertAfter(5000, "VANTREL_PAL_AUDIOOUT_ENDOFSTREAM"); });
    speaker.during("Abort", [&] { expectAlertAfter(5000, "VANTREL_PAL_AUDIOOUT_ABORT"); });
    speaker.during("Monitor", [&] { expectAlertAfter(5000, "VANTREL_PAL_AUDIOOUT_MONITOR_DEVICE"); });
    speaker.during("Close", [&] { expectAlertAfter(5000, "VANTREL_PAL_AUDIOOUT_CLOSE"); });

    EXPECT_EQ(write(onPlayed), RC_OK);
    EXPECT_TRUE(speaker.play());
    EXPECT_EQ(adapter.endOfStream(), RC_OK);
    EXPECT_EQ(adapter.abort(), RC_OK);
    EXPECT_EQ(adapter.monitor(nullptr, nullptr), RC_OK);
    EXPECT_EQ(adapter.close(), RC_OK);
    EXPECT_EQ(speaker.calls(), "Open Write EndOfStream Abort Monitor Close");
}

TEST_F(OutputWatchdog, WaitsForReportsFromTheFirstWriteOrTheLastReport)
{
    write(onPlayed);
    pass(2000);
    write(onPlayed);
    write(onPlayed);
    // Counted from the first write: 2000 ms have passed already, so 4250 remain. The two later
    // writes do not extend the time.
    expectAlertAfter(6250 - 2000, "VANTREL_PAL_AUDIOOUT_CB_PACKAGE_PLAYED");

    speaker.play();
    pass(2000);
    speaker.play();
    // A report starts the time anew, so the full 6250 ms run from the second one.
    expectAlertAfter(6250, "VANTREL_PAL_AUDIOOUT_CB_PACKAGE_PLAYED");

    speaker.play();
    // Together with the 6000 ms of silence this makes 7000, beyond the 6250 ms deadline. No alert
    // may come, since all three packages are reported.
    pass(1000);
    expectSilence();
}

TEST_F(OutputWatchdog, ARefusedWriteIsNotWaitedFor)
{
    speaker.fail("Write");
    EXPECT_EQ(write(onPlayed), RC_ERROR);
    expectSilence();

    // Nor does it put off the alert for one that was accepted.
    speaker.fail("Write", false);
    write(onPlayed);
    pass(2000);
    speaker.fail("Write");
    write(onPlayed);
    // The refused write came 2000 ms after the accepted one, and the alert is still due 6250 ms
    // after the accepted one.
    expectAlertAfter(6250 - 2000, "VANTREL_PAL_AUDIOOUT_CB_PACKAGE_PLAYED");
    speaker.play();
    expectSilence();
}

TEST_F(OutputWatchdog, KeepsTheFirstCallback)
{
    int reports = 0;
    onPlayed = [&] { ++reports; };
    std::function<void()> other = [] {};
    write(onPlayed);
    write(other);
    adapter.abort();
    // The abort returns both packages, and both reports go to the callback of the first write;
    // `other` is not called.
    EXPECT_EQ(reports, 2);
    EXPECT_THAT(log.errors(),
                ElementsAre("Write function received different callback / user data - currently not supported."));
}

} // namespace
} // namespace velora::test
