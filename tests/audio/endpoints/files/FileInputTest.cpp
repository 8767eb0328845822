/*
 * Plays WAV and raw files through AudioInputFromFile into a TestConsumer and compares what arrives
 * with the samples that were written. Most tests write files into the fixture's folder, configure
 * a chain from "file" to "out" and run whole captures with capture(). Others create the input
 * themselves to change its files between captures, or read from it directly. The input stays in
 * its streaming state after the end of a file until it is stopped or its scenario is deactivated,
 * and the helpers depend on that. Pacing is tested on a ManualClock, so it does not hang on real
 * time.
 */
#include "audio/api/Owned.h"
#include "audio/endpoints/AudioInputFromFile.h"
#include "audio/endpoints/ChunkPacer.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/Wait.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::IsEmpty;

// `keys` holds JSON members without a leading or trailing comma. If it is empty the separator is
// left out too, which gives an input with no audio_file.
std::string fileInput(std::string const& keys, std::string const& format = formatJson(16000, 160))
{
    return R"({"name": "file", "type": "AudioInputFromFile", )" + format + (keys.empty() ? "" : ", ") + keys + '}';
}

class FileInput : public ManagerTest
{
protected:
    // Samples of several channels are passed interleaved. A failed ASSERT leaves only this helper,
    // so the calling test runs on, though it is marked as failed.
    void writeWav(std::string const& name, Samples const& samples, int rate = 16000, int channels = 1)
    {
        folder.write("sox.raw", toBytes(samples));
        ASSERT_TRUE(folder.run("sox -b 16 -e signed -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                               " sox.raw " + name));
    }

    /// An input of the host's own, without a list.
    void createAndConnect()
    {
        // The configuration must know the name before create() can succeed, and the input must
        // exist before the activation. Otherwise the manager would have to build one itself, which
        // fails without an audio_file.
        ASSERT_EQ(configure({chain("play", {"file", "out"})}, {fileInput("")}), RC_OK);
        IAudioInputFromFile* created = nullptr;
        ASSERT_EQ(IAudioInputFromFile::create("file", created), RC_OK);
        input.reset(created);
        ASSERT_EQ(manager().activateScenario("play"), RC_OK);
    }

    // Returns with the capture ended but not stopped, so the caller still owes a stop() or a
    // deactivation. The number of closes is read before start(), since a short file may be over by
    // the time start() returns.
    bool playToTheEnd()
    {
        out.forget();
        int const closes = out.closes;
        return out.start() == RC_OK && eventually([&] { return out.closes > closes; });
    }

    Samples capture()
    {
        EXPECT_TRUE(playToTheEnd());
        EXPECT_EQ(out.stop(), RC_OK);
        return out.samples();
    }

    // Members are destroyed in reverse order, so the input goes before the consumer it feeds.
    TestConsumer out{"out"};
    Owned<IAudioInputFromFile> input;
};

TEST_F(FileInput, EachCapturePlaysTheNextFileAndAnEmptyOneEndsAtOnce)
{
    ASSERT_TRUE(folder.run("mkdir sounds"));
    writeWav("sounds/a.wav", numbered(1000));
    writeWav("sounds/empty.wav", {});
    // Written beside "sounds" and not into it, so it is found only if root_path is left off an
    // absolute path.
    std::string const absolute = folder.write("b.raw", toBytes(numbered(320, 5000)));
    ASSERT_TRUE(
        run({chain("play", {"file", "out"})},
            {fileInput(R"("root_path": "sounds", "audio_file": ["a.wav", "empty.wav", ")" + absolute + "\"]")}));

    EXPECT_EQ(capture(), numbered(1000));
    // 1000 samples in chunks of 160 make six full chunks and one of 40.
    EXPECT_EQ(out.chunks().size(), 7u);
    EXPECT_THAT(capture(), IsEmpty());
    EXPECT_EQ(capture(), numbered(320, 5000));
    // After the last of the three files the list starts over.
    EXPECT_EQ(capture(), numbered(1000));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(FileInput, AStereoFileLongerThanTheRingArrivesWholeAndWithoutAllocating)
{
    // 70 seconds at 8000 Hz and 5 frames more, so the last chunk is a short one.
    constexpr int kFrames = 8000 * 70 + 5;
    Samples const left = numbered(kFrames);
    Samples const right = noise(kFrames, 30000);
    Samples interleaved;
    for (int frame = 0; frame < kFrames; ++frame)
        interleaved.insert(interleaved.end(), {left[frame], right[frame]});
    writeWav("long.wav", interleaved, 8000, 2);
    ASSERT_TRUE(
        run({chain("play", {"file", "out"})}, {fileInput(R"("audio_file": "long.wav")", formatJson(8000, 160, 2))}));

    // Compared inside EXPECT_TRUE, as EXPECT_EQ would try to print over half a million samples on
    // a mismatch.
    EXPECT_TRUE(capture() == left);
    // Created after the first capture, so what is allocated once and then reused does not count.
    HeapProbe const probe;
    capture();
    EXPECT_EQ(probe.allocations(), 0);
    EXPECT_TRUE(out.samples(1) == right);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(FileInput, APartialFrameAtTheEndIsLeftOut)
{
    // A chunk holds 320 samples: the long file's second one would hold a single sample and the short file's no frame.
    Samples const left = numbered(160);
    Samples const right = numbered(160, -900);
    Samples interleaved;
    for (std::size_t frame = 0; frame < left.size(); ++frame)
        interleaved.insert(interleaved.end(), {left[frame], right[frame]});
    folder.write("long.raw", toBytes(concat(interleaved, {7})));
    folder.write("short.raw", toBytes({7}));
    ASSERT_TRUE(run({chain("play", {"file", "out"})},
                    {fileInput(R"("audio_file": ["long.raw", "short.raw"])", formatJson(16000, 160, 2))}));

    EXPECT_EQ(capture(), left);
    EXPECT_EQ(out.samples(1), right);
    EXPECT_THAT(capture(), IsEmpty());
    // One message for each file: long.raw has 321 samples for 160 frames of two, and short.raw has
    // a single one.
    EXPECT_EQ(log.count("ends in a partial frame of 1 sample(s), which is left out."), 2);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(FileInput, RefusesChangesUntilTheCaptureIsStoppedOrDisconnected)
{
    folder.write("a.raw", toBytes(numbered(160)));
    folder.write("b.raw", toBytes(numbered(160, 900)));
    createAndConnect();
    ASSERT_EQ(input->setFile("a.raw"), RC_OK);
    ASSERT_TRUE(playToTheEnd());

    EXPECT_EQ(input->setRootPath("."), RC_ERROR);
    EXPECT_EQ(input->setFile("b.raw"), RC_ERROR);
    EXPECT_EQ(input->setFileList(Array<String>::of({"b.raw"})), RC_ERROR);
    // A second start() is tolerated and returns RC_OK, but it logs the same message as the three
    // refused setters, which makes four.
    EXPECT_EQ(out.start(), RC_OK);
    EXPECT_EQ(log.count("invalid state, streaming currently active."), 4);
    EXPECT_EQ(out.stop(), RC_OK);
    EXPECT_EQ(out.stop(), RC_OK);
    EXPECT_TRUE(log.has("AudioInputFromFile::stopCapture(): invalid state, streaming currently inactive."));

    ASSERT_TRUE(playToTheEnd());
    // The same file plays again, so the refused calls above have changed nothing.
    EXPECT_EQ(out.samples(), numbered(160));
    // The capture is still started here. Deactivating ends it without a stop(), and the file can
    // then be changed.
    ASSERT_EQ(manager().deActivateScenario("play"), RC_OK);
    EXPECT_EQ(input->setFile("b.raw"), RC_OK);
    ASSERT_EQ(manager().activateScenario("play"), RC_OK);
    EXPECT_EQ(capture(), numbered(160, 900));
}

TEST_F(FileInput, AListThatCannotBeLoadedLeavesNone)
{
    writeWav("good.wav", numbered(160));
    writeWav("slow.wav", numbered(160), 8000);
    writeWav("stereo.wav", numbered(160), 16000, 2);
    folder.write("broken.wav", "RIFF....JUNK....");
    // A sparse file, so it takes up hardly any disk space. It holds 1.5 * 2^30 samples of two
    // bytes, and three of them make 4,831,838,208. In 32 bits that sum would wrap to 536,870,912,
    // an amount that might well be allocated.
    ASSERT_TRUE(folder.run("truncate -s 3G huge.raw"));
    createAndConnect();

    std::pair<Array<String>, char const*> const cases[]{
        {Array<String>::of({"good.wav", "missing.wav"}), "failed to open file"},
        {Array<String>::of({"good.wav", ""}), "getFullFilePath_(): invalid parameter \"filePath\"."},
        {Array<String>::of({"slow.wav"}), "slow.wav\" does not match given format."},
        {Array<String>::of({"stereo.wav"}), "stereo.wav\" does not match given format."},
        {Array<String>::of({"broken.wav"}), "readAudioFileHeader() of file"},
        // The sum is a little over 2^32 samples.
        {Array<String>::of({"huge.raw", "huge.raw", "huge.raw"}), "prepareFileList_(): no memory available."},
    };
    for (auto const& [files, text] : cases) {
        SCOPED_TRACE(text);
        // A good list is loaded before each case, so the failing call has something to discard.
        // The refused start() below shows that it did.
        ASSERT_EQ(input->setFile("good.wav"), RC_OK);
        log.clear();
        EXPECT_EQ(input->setFileList(files), RC_ERROR);
        EXPECT_TRUE(log.has(text));
        EXPECT_EQ(out.start(), RC_ERROR);
        EXPECT_TRUE(log.has("instance not prepared with audio files."));
    }
}

TEST_F(FileInput, AHeaderThatClaimsTooMuchGivesWhatTheFileHolds)
{
    ASSERT_TRUE(folder.run("mkdir sounds"));
    writeWav("whole.wav", numbered(200));
    // Bytes 40 to 43 of a plain WAV header give the length of the data, low byte first. They now
    // claim 4,294,967,294 bytes, while the file holds 400.
    folder.write("sounds/cut.wav", folder.read("whole.wav").replace(40, 4, "\xFE\xFF\xFF\xFF"));
    createAndConnect();

    EXPECT_EQ(input->setRootPath("sounds"), RC_OK);
    // The refused path must leave "sounds" in force, because cut.wav exists only there.
    EXPECT_EQ(input->setRootPath("nowhere"), RC_ERROR);
    ASSERT_EQ(input->setFile("cut.wav"), RC_OK);
    EXPECT_EQ(capture(), numbered(200));
}

TEST_F(FileInput, ChunksThatWereAnnouncedOutliveTheirList)
{
    folder.write("new.raw", toBytes(numbered(160, -900)));
    folder.write("old.raw", toBytes(numbered(160 * 3 + 40)));
    ASSERT_EQ(configure({chain("play", {"file", "out"})}, {fileInput(R"("audio_file": "old.raw")")}), RC_OK);
    ResultCode rc = RC_OK;
    AudioInputFromFile file("file", rc, false);
    ASSERT_EQ(rc, RC_OK);

    // Started behind the wrapper's back, which therefore leaves the reading to the test.
    ASSERT_EQ(file.startCapture(), RC_OK);
    // Once the end is announced, all four chunks of old.raw (three of 160 samples and one of 40)
    // have been announced as well. Stopping earlier could leave fewer to read.
    ASSERT_TRUE(log.waitFor("announceEndOfData(): announced before"));
    Samples heard;
    auto const readChunk = [&] {
        Array<short> samples;
        long long timeStamp = 0;
        ResultCode const result = file.read(samples, timeStamp);
        // Appended whatever read() returned, so the final comparison also requires that the
        // failing read delivers no samples.
        heard = concat(heard, toVector(samples));
        return result == RC_OK;
    };
    ASSERT_TRUE(readChunk());
    ASSERT_EQ(file.stopCapture(), RC_OK);
    ASSERT_EQ(file.setFile("new.raw"), RC_OK);
    ASSERT_TRUE(readChunk());
    ASSERT_EQ(file.setFile("new.raw"), RC_OK);
    // With the two reads above, these two make up the four chunks, and a fifth must fail. The
    // chunks come from old.raw although the list has been replaced twice.
    EXPECT_TRUE(readChunk() && readChunk() && !readChunk());
    EXPECT_EQ(heard, numbered(160 * 3 + 40));

    ASSERT_EQ(manager().activateScenario("play"), RC_OK);
    EXPECT_EQ(capture(), numbered(160, -900));
}

TEST_F(FileInput, ASimulatedDeviceFollowsTheClockAndStopsAtOnce)
{
    ManualClock clock;
    folder.write("a.raw", toBytes(numbered(160 * 5000)));
    ASSERT_TRUE(
        run({chain("play", {"file", "out"})}, {fileInput(R"("audio_file": "a.raw", "simulate_device": true)")}));
    std::int64_t const begin = clock.now();
    ASSERT_EQ(out.start(), RC_OK);
    // The comma operator moves the clock on by 1 ms at each poll before the chunks are counted.
    ASSERT_TRUE(eventually([&] { return clock.advance(1), out.chunks().size() >= 3; }));

    // The clock stands still now, so this returns only if it cuts the sleep short.
    EXPECT_EQ(out.stop(), RC_OK);
    Samples const heard = out.samples();
    // At 16000 Hz a millisecond is worth 16 samples, so three chunks, or 480 samples, cannot
    // arrive in less than 30 ms of the clock.
    EXPECT_LE(static_cast<std::int64_t>(heard.size()), (clock.now() - begin) * 16);
    EXPECT_TRUE(heard == numbered(heard.size()));
}

TEST(ChunkPacer, MakesUpForFractionsAndDelays)
{
    constexpr std::int64_t kStart = 0xFFFFFFFFLL - 40; // the clock wraps on the way
    ManualClock clock(kStart);
    LogCapture const log;
    common::logging::LogModule const module("pacer");
    ChunkPacer pacer(module, 22050, 256);
    common::WaitCondition stopped;
    std::atomic<int> chunks{0};
    std::thread device([&] {
        for (; !stopped.wait(0); ++chunks)
            pacer.waitForNextChunk(stopped);
    });

    // A chunk lasts 11.609 ms, so the first is due at 11, the second at 23, the 7th at 81 and the 50th at 580.
    for (auto const& [time, due] : {std::pair{0, 0}, {10, 0}, {11, 1}, {22, 1}, {23, 2}, {80, 6}, {81, 7}, {580, 50}}) {
        clock.set(kStart + time);
        // Waits until the device thread sleeps again, as `chunks` is settled only then. The checks
        // in this loop do not use ASSERT, since leaving early would destroy a thread that is not
        // joined and terminate the program.
        EXPECT_TRUE(clock.waitForSleepers(1));
        EXPECT_EQ(chunks, due) << "after " << time << " ms";
    }
    // After the jump from 23 to 80 ms the 4th chunk, due at 46.4, is about 34 ms behind.
    EXPECT_TRUE(log.has("next chunk will be ~34 ms too late"));
    // Ends both the sleep inside the pacer and the loop around it, so it has to come before
    // join().
    stopped.unlock();
    device.join();
}

TEST_F(FileInput, AFailedConstructionLeavesTheNameToItsOwner)
{
    std::string const path = folder.write("a.raw", toBytes(numbered(160)));
    ASSERT_EQ(configure({chain("play", {"file", "out"})}, {fileInput("")}), RC_OK);
    EXPECT_EQ(manager().activateScenario("play"), RC_ERROR);
    EXPECT_TRUE(log.has("mandatory module parameter \"audio_file\" is not set"));

    ResultCode rc = RC_OK;
    // Takes the name "file", which is possible only if the failed activation above has released
    // it.
    AudioInputFromFile const owner("file", path.c_str(), rc, 16000, 160, 1, false, nullptr);
    ASSERT_EQ(rc, RC_OK);
    // A name in use, one that is not configured, an empty one and null. The cast is needed because
    // the list must have a single element type.
    for (char const* name : {"file", "unknown", "", static_cast<char const*>(nullptr)}) {
        IAudioInputFromFile* created = nullptr;
        EXPECT_EQ(IAudioInputFromFile::create(name, created), RC_ERROR);
        EXPECT_EQ(created, nullptr);
    }
    // The refused attempts for "file" have not removed the owner's registration, so the scenario
    // finds it and plays its file.
    ASSERT_EQ(manager().activateScenario("play"), RC_OK);
    EXPECT_EQ(capture(), numbered(160));
}

} // namespace
} // namespace velora::audio
