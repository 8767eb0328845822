// Disks, devices and consumers that fail in mid-stream, with processing modules between them and the host.
#include "audio/api/IAudioToFile.h"
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
#include "tests/audio/endpoints/devices/DeviceFixture.h"
#include "tests/audio/processing/prompt/PromptGraph.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestInput.h"
#include "tests/system/faults/Modules.h"

namespace velora::test {
namespace {

using namespace audio;

// The full-disk test waits for this text before it stops the recorder, so that the stop comes
// after a write has been refused and not before.
constexpr char const* kWriteRefused = "requestChunksAndWrite(): handing data to customer failed.";

// The hardware is the first base, so it is constructed before ManagerTest's part and destroyed
// after it: devices must outlive the manager.
class Breakdown : protected sHardware, public ManagerTest
{
protected:
    Breakdown()
    {
        // create() hands the object out through a raw pointer, which the owner then takes over. A
        // constructor cannot use ASSERT_*, so a failure here is recorded and the test body still
        // runs.
        IAudioToFile* newRecorder = nullptr;
        IAudioVolumeControl* newVolume = nullptr;
        EXPECT_EQ(IAudioToFile::create("recorder", newRecorder), RC_OK);
        EXPECT_EQ(IAudioVolumeControl::create("volume", newVolume), RC_OK);
        recorder.reset(newRecorder);
        volume.reset(newVolume);
    }

    /// A stereo microphone whose first channel goes to the recorder and to the file output.
    testing::AssertionResult split()
    {
        return run(
            {scenario("s",
                      {{"mic", "volume"}, {"volume", "split"}, {"split:master", "recorder"}, {"split:slave", "file"}})},
            {captureDevice(formatJson(kRate, kFrames, 2), 100, 1000), distributor(2, 1000),
             fileOutput(formatJson(kRate, kFrames))});
    }

    /// The next packages, with the numbered stream on both channels.
    void capture(int packages)
    {
        // `captured` runs on from call to call: after capture(5) the next call begins with package
        // 5, so a lost package shows as a jump in the numbers. The two channels lie one after the
        // other, not interleaved. A failed ASSERT leaves this helper, but not the test that called
        // it.
        for (; packages > 0; --packages, ++captured)
            ASSERT_TRUE(microphone.capture(concat(package(captured), package(captured))));
    }

    ResultCode record() { return recorder->start(folder.file("out.wav").c_str(), FT_WAV, FM_OVERWRITE); }

    /// The first channel as sox reads it, which must find nothing to warn of.
    Samples readBack(std::string const& input = "out.wav") const
    {
        // -D turns off dithering, which could alter the samples. What sox complains of goes to
        // sox.txt, which has to stay empty. `input` may carry options in front of the name, as a
        // raw file has no header to tell its format.
        EXPECT_TRUE(folder.run("sox -D " + input + " -t s16 read.raw remix 1 2>sox.txt"));
        EXPECT_EQ(folder.read("sox.txt"), "");
        return fromBytes(folder.read("read.raw"));
    }

    void expectDeactivation()
    {
        // A breakdown is no excuse for the deactivation to fail or to leave a device open.
        EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
        EXPECT_FALSE(microphone.isOpen() || speaker.isOpen());
    }

    // Members go before the base classes, so both modules are released while ManagerTest's part
    // still exists.
    Owned<IAudioToFile> recorder;
    Owned<IAudioVolumeControl> volume;
    // The number of the next package, and so the count of those captured so far.
    int captured = 0;
};

TEST_F(Breakdown, AFullDiskUnderTheRecorderAndTheFileOutputLeavesBothFilesReadable)
{
    constexpr int kDiskBytes = 5000;
    ASSERT_TRUE(split());
    {
        // Lives to the end of the block, so it covers the stop and the deactivation, but not the
        // reading back, for which sox writes files of its own.
        SmallDisk const disk(kDiskBytes);
        ASSERT_EQ(record(), RC_OK);
        capture(90);
        EXPECT_TRUE(log.waitFor(kWriteRefused));
        EXPECT_EQ(recorder->stop(SM_NOW), RC_ERROR);
        EXPECT_TRUE(log.has("stop(): not all samples could be written to file"));
        expectDeactivation();
    }
    // The recorder keeps the part of a chunk that still fitted: 5000 bytes less the 44 of the WAV
    // header leave 4956, which are 2478 samples.
    EXPECT_EQ(readBack(), numbered((kDiskBytes - 44) / 2));

    // The file output keeps nothing of the chunk that did not fit, since it reports it as not written.
    int const chunksThatFit = kDiskBytes / (kFrames * 2);
    // The integer division drops the incomplete chunk. With 160 frames, for instance, a chunk has
    // 320 bytes, so 15 fit and 2400 samples remain.
    EXPECT_EQ(readBack("-t s16 -r 16000 -c 1 out.raw"), numbered(chunksThatFit * kFrames));
}

TEST_F(Breakdown, AMicrophoneThatDisappearsEndsEveryBranch)
{
    ASSERT_TRUE(split());
    ASSERT_EQ(record(), RC_OK);
    capture(5);
    microphone.unplug();

    // This mode waits for the end of the stream, so its return shows that the loss of the device
    // came through the volume and the distributor as an end.
    EXPECT_EQ(recorder->stop(SM_STREAM_FINISHED), RC_OK);
    EXPECT_TRUE(log.has("received error from audio device: scripted failure, will signal end of stream."));
    EXPECT_EQ(readBack(), numbered(5 * kFrames));
    // The test has no stop to wait on for the file output, so it polls until the slave's branch
    // has written its last package.
    EXPECT_TRUE(eventually([&] { return fromBytes(folder.read("out.raw")) == numbered(5 * kFrames); }));
    expectDeactivation();
}

TEST_F(Breakdown, AMicrophoneThatNeverDeliversEndsTheRecordingBehindTheConverter)
{
    ASSERT_TRUE(run(
        {scenario("s", {{"mic", "split"}, {"split:master", "convert"}, {"convert", "recorder"}})},
        {captureDevice(formatJson(kRate, kFrames, 2), 3, 100), distributor(2, 100), converter(formatJson(8000, 80))}));
    ASSERT_EQ(record(), RC_OK);
    // No package is captured in this test. The time that passes here brings up the timeout that
    // ends the stream in the device's place.
    pass(1250);

    EXPECT_EQ(recorder->stop(SM_STREAM_FINISHED), RC_OK);
    EXPECT_TRUE(log.has("Timeout detected for: VANTREL_PAL_AUDIOIN_CB_PACKAGE_CAPTURED_EOS_SIMULATION"));
    // Each() also holds for an empty recording, so the test accepts silence of any length, or
    // nothing, but no other sample.
    EXPECT_THAT(readBack(), testing::Each(0));
    expectDeactivation();
}

TEST_F(Breakdown, AMicrophoneThatGoesSilentIsReportedAndCanBeStopped)
{
    ASSERT_TRUE(split());
    ASSERT_EQ(record(), RC_OK);
    capture(5);
    pass(5000);
    EXPECT_TRUE(log.has("RED ALERT !!! Timeout detected for: VANTREL_PAL_AUDIOIN_CB_PACKAGE_CAPTURED [dev=\"card\"]."));

    // Stops at once instead of waiting for the stream to end. What came before the silence must be
    // in the file.
    EXPECT_EQ(recorder->stop(SM_NOW), RC_OK);
    EXPECT_EQ(readBack(), numbered(5 * kFrames));
    expectDeactivation();
}

TEST_F(Breakdown, AMasterThatStallsBacksUpToTheDeviceAndIsReportedThere)
{
    TestConsumer stalled("stalled", TestConsumer::Holding);
    // Sits between the microphone and the distributor, to count the packages that get as far as
    // the distributor's input.
    Tap tap("tap", pcm(kRate, kFrames, 2));
    ASSERT_TRUE(run(
        {scenario("s", {{"mic", "tap"}, {"tap", "split"}, {"split:master", "stalled"}, {"split:slave", "recorder"}})},
        {captureDevice(formatJson(kRate, kFrames, 2), 3, 100), distributor(2, 100)}));
    ASSERT_EQ(record(), RC_OK);
    ASSERT_EQ(stalled.start(), RC_OK);

    // At a device's pace: only the first package that has to wait is warned of, and only if the ring is full by then.
    auto const ringIsFull = [&] { return log.count("announceNewData(): ring buffer is full.") > 0; };
    // One package at a time: the next is captured when the tap has seen the last one or the ring
    // is full. The limit of 100 ends the loop if the warning never comes.
    while (!ringIsFull()) {
        ASSERT_LT(captured, 100);
        capture(1);
        ASSERT_TRUE(eventually([&] { return tap.announcements >= captured || ringIsFull(); }));
    }
    // The ring is full and its consumer still holds on, so these packages find no room and the
    // device has to dump data.
    capture(3);
    EXPECT_TRUE(log.has("BUFFER OVERRUN: audio data ring buffer full, consumer reads too slow, dumping data."));

    EXPECT_EQ(stalled.stop(), RC_OK);
    expectDeactivation();
    recorder->stop(SM_NOW);
    // A holding consumer must have given back its chunks by the time the graph is down.
    EXPECT_EQ(stalled.held(), 0);
    Samples const recorded = readBack();
    // How much reached the recorder depends on when the master stalled, so the length is left
    // open. Whatever is there must be the start of the stream without a gap.
    EXPECT_EQ(recorded, numbered(recorded.size()));
}

TEST_F(Breakdown, ASlaveThatStallsIsToldOfItsLossAndCostsTheRecordingNothing)
{
    TestConsumer stalled("stalled", TestConsumer::Holding);
    TestInput mic("in");
    ASSERT_TRUE(run(
        {scenario("s",
                  {{"in", "volume"}, {"volume", "split"}, {"split:master", "recorder"}, {"split:slave", "stalled"}})},
        {distributor(1, 100)}));
    // The slave starts before the stream does and holds what it gets, so it is already behind
    // while the master is still being served.
    ASSERT_EQ(stalled.start(), RC_OK);
    ASSERT_EQ(record(), RC_OK);
    mic.feedAll(numbered(40 * kFrames));
    mic.end();

    EXPECT_EQ(recorder->stop(SM_STREAM_FINISHED), RC_OK);
    EXPECT_EQ(readBack(), numbered(40 * kFrames));
    EXPECT_GT(stalled.drops, 0);
    expectDeactivation();
}

/// The reference channel holds the microphone back until it has heard from the speaker, which here it never does.
class SpeakerBreakdown : public Breakdown
{
protected:
    // 20 ms at 22050 Hz.
    static constexpr int kChunk = 441;

    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so the tests can rely on a
        // graph that is active and recording.
        ASSERT_TRUE(run({scenario("s", {{"mic", "ref:mic"},
                                        {"ref:mic", "recorder"},
                                        {"prompt", "volume"},
                                        {"volume", "ref:spk"},
                                        {"ref:spk", "speaker"}})},
                        {twoPathModule("ref", "AudioRefChannelModule"), playbackDevice(formatJson(22050, kChunk))}));
        ASSERT_EQ(record(), RC_OK);
    }

    void expectTheMicrophoneWhole()
    {
        // Called after the speaker has failed, so these 4410 samples depend on the reference
        // channel letting go of a microphone whose speaker will not report.
        mic.feedAll(numbered(10 * kChunk));
        EXPECT_EQ(recorder->stop(SM_NOW), RC_OK);
        EXPECT_EQ(readBack(), numbered(10 * kChunk));
        expectDeactivation();
    }

    TestInput mic{"mic", 22050, kChunk};
    TestInput prompt{"prompt", 22050, kChunk};
};

TEST_F(SpeakerBreakdown, OneThatDisappearsCostsTheRecordingNothing)
{
    speaker.fail("Write");
    prompt.feedAll(numbered(10 * kChunk));
    EXPECT_TRUE(log.waitFor("Vantrel_PAL_AudioOut_Write() failed: scripted failure"));
    expectTheMicrophoneWhole();

    // The device output tells of its loss, and no module upstream repeats it. The inputs asked for a configuration
    // before there was one.
    auto errors = log.errors();
    errors.erase(std::remove_if(errors.begin(), errors.end(),
                                [](std::string const& line) {
                                    return line.find("AudioManager is not yet configured") != std::string::npos;
                                }),
                 errors.end());
    // The list was taken after the deactivation, so an error on the way down would show here too.
    EXPECT_THAT(
        errors,
        testing::ElementsAre(
            R"(DefaultAudioOutput::write(): [dev="card"]: Vantrel_PAL_AudioOut_Write() failed: scripted failure)"));
}

TEST_F(SpeakerBreakdown, OneThatGoesSilentCostsTheRecordingNothing)
{
    speaker.clings = true;
    prompt.feedAll(numbered(10 * kChunk));
    // The device must hold packages before time moves on, since the timeout is about packages that
    // it does not report as played.
    ASSERT_TRUE(eventually([&] { return speaker.pending() == 2; }));
    pass(5000);
    EXPECT_TRUE(log.has("RED ALERT !!! Timeout detected for: VANTREL_PAL_AUDIOOUT_CB_PACKAGE_PLAYED [dev=\"card\"]."));
    expectTheMicrophoneWhole();
}

} // namespace
} // namespace velora::test
