/*
 * Checks that a recorder writes the chunks of its source completely and in order to a wav or raw
 * file, and that each way of ending gives a result and a readable file. The fixture connects a
 * producer to the recorder, whose worker thread fetches the chunks, while the test calls start and
 * stop on its own threads. Hooks in the producer hold the worker at a chosen point or change what
 * it sees. Since the worker runs by itself, tests wait with hasConsumed() or for a log message
 * before the next step that depends on it.
 */
#include "audio/api/IAudioToFile.h"
#include "audio/api/Owned.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

#include <future>

namespace velora::audio {
namespace {

using namespace test;
using testing::Each;
using testing::IsEmpty;

// The cast keeps the lowest byte after each shift: 44100 or 0xAC44 becomes 44 AC 00 00. `size`
// must not exceed 4, since a shift by 32 is undefined.
std::string littleEndian(std::uint32_t value, int size)
{
    std::string bytes;
    for (int index = 0; index < size; ++index)
        bytes += static_cast<char>(value >> 8 * index);
    return bytes;
}

// The header has 44 bytes, and the RIFF size counts all but the first 8 of them: with 4 bytes of
// data it is 40.
std::string wavHeader(std::uint32_t dataSize, int rate = 16000, int channels = 1)
{
    return "RIFF" + littleEndian(dataSize + 36, 4) + "WAVEfmt " + littleEndian(16, 4) + littleEndian(1, 2) +
           littleEndian(channels, 2) + littleEndian(rate, 4) + littleEndian(rate * channels * 2, 4) +
           littleEndian(channels * 2, 2) + littleEndian(16, 2) + "data" + littleEndian(dataSize, 4);
}

std::string wav(Samples const& samples, int rate = 16000, int channels = 1)
{
    return wavHeader(static_cast<std::uint32_t>(2 * samples.size()), rate, channels) + toBytes(samples);
}

/// A producer whose answers the test can bend. The hooks run on the recorder's worker.
class Source : public TestProducer
{
public:
    using TestProducer::TestProducer;
    // The worker may still call the overrides, so the source leaves its scenarios while its hooks
    // exist.
    ~Source() override { leaveScenarios(); }

    bool requestIsActive(int index) override
    {
        // The answer is taken before the hook runs. A hook that waits thus hands the worker an
        // answer that has become old.
        bool const answer = TestProducer::requestIsActive(index);
        if (std::function<void()> const hook = afterIsActive())
            hook();
        return answer;
    }

    ResultCode requestAudioChunk(int index, IAudioChunk const*& chunk) override
    {
        // The count goes on falling below 0, where requests pass as usual.
        return refusals-- > 0 ? RC_ERROR : TestProducer::requestAudioChunk(index, chunk);
    }

    ResultCode announceReturnedAudioChunk(int index, IAudioChunk const* chunk) override
    {
        if (beforeReturn)
            beforeReturn();
        return TestProducer::announceReturnedAudioChunk(index, chunk);
    }

    /// The recorder's thread asks while the test changes it.
    void setAfterIsActive(std::function<void()> hook)
    {
        std::lock_guard const lock(hookMutex_);
        afterIsActive_ = std::move(hook);
    }

    std::atomic<int> refusals{0};
    // Not guarded by the mutex, so it must be set before chunks flow.
    std::function<void()> beforeReturn;

private:
    std::function<void()> afterIsActive()
    {
        // Returns a copy, so the hook runs without the lock and may block while the test sets
        // another.
        std::lock_guard const lock(hookMutex_);
        return afterIsActive_;
    }

    std::mutex hookMutex_;
    std::function<void()> afterIsActive_;
};

class Recorder : public ManagerTest
{
protected:
    Recorder()
    {
        IAudioToFile* created = nullptr;
        EXPECT_EQ(IAudioToFile::create("recorder", created), RC_OK);
        recorder.reset(created);
    }

    ~Recorder() override
    {
        // The worker must be gone before the count: only then is it certain that no chunk is still
        // in its hands.
        recorder.reset();
        EXPECT_EQ(in ? in->outstanding() : 0, 0);
    }

    void connect(AudioFormat const& format = pcm(16000, 160))
    {
        in.emplace("in", format);
        ASSERT_TRUE(run({chain("record", {"in", "recorder"})}));
    }

    ResultCode start(FileType type = FT_WAV, FileMode mode = FM_OVERWRITE)
    {
        return recorder->start(folder.file("out").c_str(), type, mode);
    }

    std::string recorded() const { return folder.read("out"); }

    // The count begins anew when `in` is replaced, and it must match exactly.
    bool hasConsumed(std::size_t chunks) const
    {
        return eventually([&] { return in->consumptions().size() == chunks; });
    }

    /// Returns once that `stop` is waiting for the end of the stream.
    std::future<ResultCode> stopInBackground(StopMode mode)
    {
        // An earlier stop has logged the same message, so the log is emptied before waiting for
        // it.
        log.clear();
        log.setLevel(common::logging::LL_INFO);
        // Takes the bare pointer, because a test may reset `recorder` while this thread is still
        // in stop().
        auto result = std::async(std::launch::async, [target = recorder.get(), mode] { return target->stop(mode); });
        EXPECT_TRUE(log.waitFor("stop(): waiting for end of stream (0) ..."));
        return result;
    }

    std::optional<Source> in;
    Owned<IAudioToFile> recorder;
};

TEST_F(Recorder, WritesAStreamToItsEndAndAllocatesNothingPerChunk)
{
    connect(pcm(44100, 3, 2));
    ASSERT_EQ(start(), RC_OK);
    // Producers give one channel after the other, and the file has them interleaved: these three
    // frames become 1, 10, 2, 20, 3, 30.
    in->push({1, 2, 3, 10, 20, 30});
    ASSERT_TRUE(hasConsumed(1));
    auto stopped = stopInBackground(SM_STREAM_FINISHED);
    {
        HeapProbe const probe;
        in->push({4, 5, 6, 40, 50, 60});
        ASSERT_TRUE(hasConsumed(2));
        EXPECT_EQ(probe.allocations(), 0);
    }
    // A short chunk that is not announced. The close must bring it out.
    in->queue({7, 70});
    // This kind of stop lets the source run on, and only the end of the stream leads to the one
    // stop below.
    EXPECT_EQ(in->stops, 0);
    in->close();

    EXPECT_EQ(stopped.get(), RC_OK);
    EXPECT_EQ(in->stops, 1);
    EXPECT_EQ(recorded(), wav({1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60, 7, 70}, 44100, 2));
    EXPECT_THAT(in->consumptions(), Each(sConsumption{kNoTimeStamp}));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Recorder, AppendsOnlyToAFileThatFits)
{
    connect();
    // Puts an empty chunk between the format, which ends at byte 36, and the data. The file is
    // valid, but its data does not start at byte 44.
    std::string const oddHeader = wav({1}).insert(36, "LIST" + littleEndian(0, 4));
    struct sCase
    {
        FileType type;
        std::optional<std::string> before;
        std::string after;
        char const* refusal = nullptr;
    };
    // Each case gives the type, the file before, the file after and the message of a refusal. The
    // case with no file must come first, since later ones would find what their predecessor left.
    sCase const cases[]{
        {FT_WAV, {}, wav({8, 9})},
        {FT_WAV, wav({1, 2}), wav({1, 2, 8, 9})},
        {FT_RAW, toBytes(numbered(8)), toBytes(numbered(10))},
        {FT_RAW, "", toBytes({8, 9})},
        {FT_WAV, wav({1, 2}, 22050), {}, "since sample rates differ. (22050 != 16000)"},
        {FT_WAV, wav({1, 2}, 16000, 2), {}, "since channel counts differ. (2 != 1)"},
        {FT_WAV, oddHeader, {}, "since base file has an unsupported wav header."},
        {FT_WAV, toBytes(numbered(8)), {}, "start(): invalid or incomplete wav header"},
        {FT_WAV, "RIFF....JUNK", {}, "start(): invalid wav header in file"},
        {FT_RAW, wav({1, 2}), {}, "append of raw data type to existing wav file"},
    };
    for (sCase const& c : cases) {
        SCOPED_TRACE(&c - cases);
        if (c.before)
            folder.write("out", *c.before);
        ASSERT_EQ(start(c.type, FM_APPEND), toResult(c.refusal == nullptr));
        if (c.refusal != nullptr) {
            EXPECT_TRUE(log.has(c.refusal));
        } else {
            in->queue({8, 9}); // never announced: the stop must find it
            EXPECT_EQ(recorder->stop(SM_NOW), RC_OK);
        }
        // A refused append must leave every byte as it was.
        EXPECT_EQ(recorded(), c.refusal != nullptr ? *c.before : c.after);
    }
}

TEST_F(Recorder, RefusesCallsOutOfTurn)
{
    EXPECT_EQ(recorder->stop(SM_NOW), RC_ERROR);
    EXPECT_EQ(start(), RC_ERROR);
    EXPECT_TRUE(log.has("start(): start generating data failed"));
    // The header is written before the source is started, so a failed start leaves a valid, empty
    // wav file.
    EXPECT_EQ(recorded(), wav({}));

    connect();
    EXPECT_EQ(in->push({1, 2}), RC_ERROR);
    EXPECT_EQ(recorder->start(nullptr, FT_WAV, FM_OVERWRITE), RC_ERROR);
    EXPECT_EQ(recorder->start(folder.file("no/folder").c_str(), FT_RAW, FM_APPEND), RC_ERROR);
    EXPECT_EQ(start(FT_WAV, static_cast<FileMode>(2)), RC_ERROR);
    // None of the three refused starts may have reached the source.
    EXPECT_EQ(in->starts, 0);

    ASSERT_EQ(start(), RC_OK);
    EXPECT_EQ(start(), RC_ERROR);
    EXPECT_TRUE(hasConsumed(1)) << "the chunk that was refused is still due";
    recorder.reset();
    // Destroying the recorder without a stop must still complete the header.
    EXPECT_EQ(recorded(), wav({1, 2}));
}

TEST_F(Recorder, AFullDiskIsReportedAndLeavesAReadableFile)
{
    connect(pcm(16000, 160, 2));
    // Every write to this device fails for lack of space. A wav file fails at once with its
    // header, while a raw file has nothing to write at its start.
    EXPECT_EQ(recorder->start("/dev/full", FT_WAV, FM_OVERWRITE), RC_ERROR);
    ASSERT_EQ(recorder->start("/dev/full", FT_RAW, FM_OVERWRITE), RC_OK);
    in->push({1, 2});
    EXPECT_EQ(recorder->stop(SM_NOW), RC_ERROR) << "the failure shows only when the buffer is flushed";

    ASSERT_EQ(start(), RC_OK);
    {
        // Room for the header, 2500 frames of 4 bytes and half a frame. The 100 chunks need 64000
        // bytes, so the disk is full in the sixteenth.
        SmallDisk const disk(44 + 4 * 2500 + 2);
        for (int chunk = 0; chunk < 100; ++chunk)
            in->push(Samples(320, 7));
        // One chunk from the raw recording and these 100: the recorder goes on returning chunks
        // after a failed write, or the source would run out of them.
        ASSERT_TRUE(hasConsumed(101));
    }
    in->push(Samples(320, 8)); // there is room again, but these would follow a gap
    EXPECT_EQ(recorder->stop(SM_NOW), RC_ERROR);
    // The half frame is gone, and the header counts only whole frames.
    EXPECT_TRUE(recorded() == wav(Samples(2 * 2500, 7), 16000, 2));
    EXPECT_EQ(log.count("run(): writing to file failed"), 1);

    // The failure belongs to the recording before and must not stick.
    ASSERT_EQ(start(), RC_OK);
    EXPECT_EQ(recorder->stop(SM_NOW), RC_OK);
}

TEST_F(Recorder, ARecordingThatTheDiskCutShortCanBeContinued)
{
    connect(pcm(16000, 2, 2));
    for (FileType const type : {FT_WAV, FT_RAW}) {
        SCOPED_TRACE(type == FT_WAV ? "wav" : "raw");
        int const header = type == FT_WAV ? 44 : 0;
        ASSERT_EQ(start(type), RC_OK);
        {
            // Half of the second frame fits.
            SmallDisk const disk(header + 3 * 2);
            in->push({1, 2, 10, 20});
            // Stopped while the disk is still small, because buffered data may reach the file only
            // now.
            EXPECT_EQ(recorder->stop(SM_NOW), RC_ERROR);
        }
        ASSERT_EQ(start(type, FM_APPEND), RC_OK);
        in->push({3, 4, 30, 40});
        EXPECT_EQ(recorder->stop(SM_NOW), RC_OK);
        // Frame 2, 20 was cut in half. Had its first half stayed, the appended samples would have
        // changed channels.
        Samples const frames{1, 10, 3, 30, 4, 40};
        EXPECT_EQ(recorded(), type == FT_WAV ? wav(frames, 16000, 2) : toBytes(frames));
    }
}

TEST_F(Recorder, StopsWritingAtTheLimitOfAWavFile)
{
    // The RIFF size is 36 more than the data and must fit into 32 bits. That leaves 4294967259
    // bytes, an odd number, and the last 1 makes it whole samples.
    constexpr std::uint32_t kMostData = 0xFFFFFFFF - 36 - 1;
    constexpr std::uint32_t kPresent = kMostData - 6;
    folder.write("out", wavHeader(kPresent));
    // Sets the length without writing the data. The sum is exactly 2^32 and would be 0 in 32 bits,
    // hence the ULL.
    ASSERT_TRUE(folder.run("truncate -s " + std::to_string(44ULL + kPresent) + " out"));
    connect();
    ASSERT_EQ(start(FT_WAV, FM_APPEND), RC_OK);
    in->push({1, 2});
    in->push({3, 4});
    in->push({5, 6});
    EXPECT_EQ(recorder->stop(SM_NOW), RC_ERROR);

    ASSERT_TRUE(folder.run("head -c 44 out > head && tail -c 8 out > tail"));
    EXPECT_EQ(folder.read("head"), wavHeader(kMostData));
    // Six bytes were free: 1 and 2 fit, then only the first half of the next chunk. The 0 is the
    // end of the old data.
    EXPECT_EQ(folder.read("tail"), toBytes({0, 1, 2, 3}));
}

TEST_F(Recorder, ChunksOfAnotherFormatStayOutOfTheFile)
{
    connect();
    ASSERT_EQ(start(), RC_OK);
    in->push({1, 2});
    ASSERT_TRUE(hasConsumed(1));

    // Replaces the source in the middle of a recording. The old one leaves the scenario as it is
    // destroyed, so the scenario is activated again.
    in.emplace("in", pcm(8000, 160, 2));
    ASSERT_EQ(manager().activateScenario("record"), RC_OK);
    in->push({3, 4});
    // Chunks that do not match are still fetched and returned, only not written.
    ASSERT_TRUE(hasConsumed(1));
    EXPECT_EQ(recorder->stop(SM_NOW), RC_ERROR);
    EXPECT_TRUE(log.has("run(): the chunks audio format does not match."));
    EXPECT_EQ(recorded(), wav({1, 2}));
}

TEST_F(Recorder, StopNowWaitsTenSecondsForASourceThatGoesOn)
{
    ManualClock clock;
    connect();
    // The source is active again right after its stop, so the recorder never sees an end.
    in->onStop = [&] { in->active = true; };
    ASSERT_EQ(start(), RC_OK);
    auto stopped = stopInBackground(SM_NOW);
    // The clock may move only when both the stop and the worker are asleep. If the stop began its
    // wait later, 10000 ms from here would not end it.
    ASSERT_TRUE(clock.waitForSleepers(2));

    clock.advance(9999);
    in->push({1, 2});
    // Up to the last millisecond, chunks are still recorded.
    ASSERT_TRUE(hasConsumed(1));
    clock.advance(1);
    EXPECT_EQ(stopped.get(), RC_OK);
    EXPECT_TRUE(log.has("stop(): waiting for end of stream timed out, resuming"));
    EXPECT_EQ(recorded(), wav({1, 2}));
}

TEST_F(Recorder, StopNowNoticesASourceThatEndsWithoutAWord)
{
    ManualClock clock;
    connect();
    in->onStop = [&] { in->active = true; };
    ASSERT_EQ(start(), RC_OK);
    auto stopped = stopInBackground(SM_NOW);
    ASSERT_TRUE(clock.waitForSleepers(2));

    // No close and no announcement: the worker has to find out by asking again, and 20 ms must be
    // enough for that.
    in->active = false;
    clock.advance(20);
    EXPECT_EQ(stopped.get(), RC_OK);
    EXPECT_THAT(log.warnings(), IsEmpty());
}

TEST_F(Recorder, AStopThatWaitsForTheStreamAlwaysReturns)
{
    connect();
    std::size_t chunks = 0;
    // Records one chunk, lets a stop wait for the end of the stream, and then ends the recording
    // in the given way from this thread. The chunk must be in the file each time.
    auto const endWith = [&](std::function<void()> const& ending) {
        EXPECT_EQ(start(), RC_OK);
        in->push({1, 2});
        EXPECT_TRUE(hasConsumed(++chunks));
        auto stopped = stopInBackground(SM_STREAM_FINISHED);
        ending();
        ResultCode const rc = stopped.get();
        EXPECT_EQ(recorded(), wav({1, 2}));
        return rc;
    };

    EXPECT_EQ(endWith([&] { EXPECT_EQ(recorder->stop(SM_NOW), RC_OK); }), RC_OK);
    // Two stops were under way, but the source is stopped only once.
    EXPECT_EQ(in->stops, 1);
    EXPECT_EQ(endWith([&] { in->active = false, in->abort(); }), RC_OK);

    // Whether the source can still be stopped in these two depends on who is quicker.
    endWith([&] { EXPECT_EQ(manager().deActivateScenario("record"), RC_OK); });
    ASSERT_EQ(manager().activateScenario("record"), RC_OK);
    endWith([&] { recorder.reset(); });
}

TEST_F(Recorder, AFailedFetchStrandsNeitherTheChunksNorTheStop)
{
    connect();
    // Two refusals are overcome by asking again, and all samples arrive. With 1000 the chunks stay
    // out, but the stop must return all the same. Both are reported, even if nothing is missing.
    for (int const refusals : {2, 1000}) {
        ASSERT_EQ(start(), RC_OK);
        in->refusals = refusals;
        in->queue({1, 2});
        in->queue({3});
        in->close();
        EXPECT_EQ(recorder->stop(SM_STREAM_FINISHED), RC_ERROR);
        EXPECT_EQ(recorded(), refusals == 2 ? wav({1, 2, 3}) : wav({}));
    }
}

TEST_F(Recorder, AnEndSeenBeforeTheSourceStartedDoesNotCount)
{
    Event asked;
    Event started;
    connect();
    // Holds the worker between the answer of the source and its use.
    in->setAfterIsActive([&] { asked.set(), started.wait(); });

    // The worker learns that the source is inactive, but gets the answer only when a recording has begun.
    in->close();
    ASSERT_TRUE(asked.wait());
    ASSERT_EQ(start(), RC_OK);
    // The worker now goes on with the answer "inactive" from before the start. If it took that for
    // the end, the next chunk would be lost.
    started.set();
    in->push({1});
    ASSERT_TRUE(hasConsumed(1));

    auto stopped = stopInBackground(SM_STREAM_FINISHED);
    in->push({2});
    in->close();
    EXPECT_EQ(stopped.get(), RC_OK);
    EXPECT_EQ(recorded(), wav({1, 2}));
    recorder.reset(); // its worker must not outlive the events
}

TEST_F(Recorder, WhatTheSourceDoesInsideItsStartCountsOnlyIfItLasts)
{
    connect();
    std::size_t chunks = 0;
    for (bool const goesOn : {false, true}) {
        in->onStart = [&] {
            in->queue({1});
            in->close();
            // The worker handles the chunk and the close while start() has not yet returned.
            EXPECT_TRUE(hasConsumed(++chunks));
            in->active = goesOn;
        };
        ASSERT_EQ(start(), RC_OK);
        // If the source goes on, the close inside its start was no end and the stop has to wait
        // for another. If not, the stream is over and the stop must return by itself.
        auto stopped = goesOn ? stopInBackground(SM_STREAM_FINISHED) : std::future<ResultCode>();
        if (goesOn)
            in->close();
        EXPECT_EQ(goesOn ? stopped.get() : recorder->stop(SM_STREAM_FINISHED), RC_OK);
    }
}

TEST_F(Recorder, ADisconnectionWaitsForTheChunkInHand)
{
    Event returning;
    std::future<ResultCode> deactivated;
    connect();
    in->beforeReturn = [&] {
        deactivated = std::async(std::launch::async, [] { return manager().deActivateScenario("record"); });
        // The worker still has the chunk in hand here, so the disconnection must not be over, even
        // after 50 ms.
        EXPECT_EQ(deactivated.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        returning.set();
    };
    ASSERT_EQ(start(), RC_OK);
    in->push({1});

    // `deactivated` is assigned on the worker's thread and may be read only after this event.
    ASSERT_TRUE(returning.wait());
    EXPECT_EQ(deactivated.get(), RC_OK);
    EXPECT_EQ(in->consumptions().size(), 1u);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Recorder, ARecordingEndsOnceAndStopsQuietlyAfterItsScenario)
{
    connect();
    log.setLevel(common::logging::LL_INFO);
    ASSERT_EQ(start(), RC_OK);
    in->push({1});
    in->close();
    ASSERT_TRUE(log.waitFor("run(): end of stream found."));
    std::atomic<int> endChecks{0};
    in->setAfterIsActive([&] { ++endChecks; });
    EXPECT_EQ(recorder->stop(SM_NOW), RC_OK);

    // The pass that the stop has woken is over once the next one checks.
    ASSERT_TRUE(eventually([&] { return endChecks > 0; }));
    // A second close without a recording must not be reported as another end.
    in->close();
    ASSERT_TRUE(eventually([&] { return endChecks > 1; }));
    // The hook refers to a local counter and is removed before it could outlast it.
    in->setAfterIsActive(nullptr);
    EXPECT_EQ(log.count("run(): end of stream found."), 1);

    ASSERT_EQ(start(), RC_OK);
    in->push({2});
    ASSERT_TRUE(hasConsumed(2));
    ASSERT_EQ(manager().deActivateScenario("record"), RC_OK);
    EXPECT_EQ(recorder->stop(SM_NOW), RC_OK);
    EXPECT_EQ(recorded(), wav({2}));
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Recorder, StartsStopsAndDisconnectionsMayRace)
{
    folder.write("in.raw", toBytes(numbered(160 * 40)));
    ASSERT_TRUE(
        run({chain("record", {"file", "recorder"})},
            {R"({"name": "file", "type": "AudioInputFromFile", "audio_file": "in.raw", "iw_buffer_time": 50, )" +
             formatJson(16000, 160) + '}'}));
    log.setLevel(common::logging::LL_NONE);

    std::atomic<int> hosts{2};
    auto const host = [&](StopMode mode) {
        for (int round = 0; round < 150; ++round) {
            // The results are left unchecked, since either host may find the recorder busy,
            // stopped or disconnected.
            start();
            recorder->stop(mode);
        }
        --hosts;
    };
    std::thread patient(host, SM_STREAM_FINISHED);
    std::thread hasty(host, SM_NOW);
    while (hosts > 0) {
        EXPECT_EQ(manager().deActivateScenario("record"), RC_OK);
        EXPECT_EQ(manager().activateScenario("record"), RC_OK);
        std::this_thread::yield();
    }
    patient.join();
    hasty.join();

    ASSERT_EQ(manager().deActivateScenario("record"), RC_OK);
    ASSERT_EQ(manager().activateScenario("record"), RC_OK);
    ASSERT_EQ(start(), RC_OK);
    EXPECT_EQ(recorder->stop(SM_STREAM_FINISHED), RC_OK);
    // After all the racing one undisturbed recording must still hold all 6400 samples.
    EXPECT_TRUE(recorded() == wav(numbered(160 * 40)));
}

using RecorderWithoutMemory = ManagerTest;

TEST_F(RecorderWithoutMemory, EndsInAResultAndNeverInASilentGap)
{
    folder.write("in.raw", toBytes(numbered(64 * 5)));
    std::string const input = R"({"name": "in", "type": "AudioInputFromFile", "audio_file": "in.raw", )"
                              R"("iw_buffer_time": 13, )" +
                              formatJson(8000, 32, 2) + '}';
    failEachAllocation([&](HeapProbe& probe) {
        log.clear();
        IAudioToFile* recorder = nullptr;
        // Any of these steps may meet the failed allocation, and the first failure skips the rest.
        bool const recorded = configure({chain("record", {"in", "recorder"})}, {input}) == RC_OK &&
                              IAudioToFile::create("recorder", recorder) == RC_OK &&
                              manager().activateScenario("record") == RC_OK &&
                              recorder->start(folder.file("out").c_str(), FT_WAV, FM_OVERWRITE) == RC_OK &&
                              recorder->stop(SM_STREAM_FINISHED) == RC_OK;
        // A step may fail only if an allocation really was refused in this round.
        EXPECT_TRUE(recorded || probe.hasFailed());
        // With success and no logged error the file must be whole. A gap thus has to show in a
        // result or in the log.
        if (recorded && log.errors().empty()) {
            EXPECT_EQ(folder.read("out"), wav(numbered(64 * 5), 8000, 2));
        }
        if (recorder != nullptr)
            recorder->destroy();
        // Deleted in each round, after the recorder, so the next one builds everything again and
        // its allocations can fail too.
        EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);
    });
}

} // namespace
} // namespace velora::audio
