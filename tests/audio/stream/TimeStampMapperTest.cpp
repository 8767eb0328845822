/*
 * Tests how TimeStampMapper relates the times of input packages, of the data generated from them
 * and of that data's consumption. A stamp marks the end of its package. generate() gives the input
 * time at which a generated package ends; consume() takes the generated packages in order and
 * reports, for each input package they complete, when its last frame was consumed. Ending the
 * stream, writing off, removing and aborting settle input that is not consumed in the normal way.
 * The fixture's helpers check the return code and hand back the reported stamps.
 */
#include "audio/stream/TimeStampMapper.h"

#include "tests/support/Containers.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;
using Stamps = std::vector<long long>;

/// At 16 kHz, so 16 frames are a millisecond.
class TimeStampMapping : public testing::Test
{
protected:
    TimeStampMapping() { mapper_.configure(16000); }

    void input(int frames, long long stamp) { EXPECT_EQ(mapper_.setInputTimestamp(frames, stamp), RC_OK); }

    long long generate(int frames, ResultCode expected = RC_OK)
    {
        // Starts at a valid time, so a refused call has to set kNoTimeStamp itself.
        long long stamp = 0;
        EXPECT_EQ(mapper_.getTimeStampForGeneratedData(frames, stamp), expected);
        return stamp;
    }

    /// Sets `heard_`.
    Stamps consume(long long stamp, ResultCode expected = RC_OK)
    {
        EXPECT_EQ(mapper_.getConsumptionTimeStamps(stamp, stamps_, heard_), expected);
        return toVector(stamps_);
    }

    Stamps endStream(ResultCode expected = RC_OK)
    {
        EXPECT_EQ(mapper_.signalEndOfStream(stamps_), expected);
        return toVector(stamps_);
    }

    Stamps writeOff(int frames)
    {
        EXPECT_EQ(mapper_.writeOffGeneratedData(frames, stamps_), RC_OK);
        return toVector(stamps_);
    }

    Stamps dump(int packages, ResultCode expected = RC_OK)
    {
        EXPECT_EQ(mapper_.removeGeneratedPackages(packages, stamps_), expected);
        return toVector(stamps_);
    }

    Stamps abortStream()
    {
        EXPECT_EQ(mapper_.signalAbort(stamps_), RC_OK);
        return toVector(stamps_);
    }

    LogCapture log_;
    ResultCode rc_ = RC_OK;
    TimeStampMapper mapper_{"test", rc_};
    Array<long long> stamps_;
    int heard_ = 0;
};

TEST_F(TimeStampMapping, SplitsAndJoinsPackages)
{
    input(320, 1000);
    // The 320 frames last 20 ms, so halfway through them the time is 1000 - 10.
    EXPECT_EQ(generate(160), 990);
    EXPECT_EQ(generate(160), 1000);
    EXPECT_THAT(consume(1500), IsEmpty());
    EXPECT_THAT(consume(1510), ElementsAre(1510));

    for (long long const stamp : {1010, 1020, 1030})
        input(160, stamp);
    // 400 frames take two inputs and half of the third, hence 1030 - 5. When they are consumed at
    // 2000, the first two inputs ended 240 and 80 frames earlier, at 1985 and 1995.
    EXPECT_EQ(generate(400), 1025);
    EXPECT_EQ(generate(80), 1030);
    EXPECT_THAT(consume(2000), ElementsAre(1985, 1995));
    EXPECT_THAT(consume(2010), ElementsAre(2010));
    EXPECT_THAT(abortStream(), IsEmpty());
}

TEST_F(TimeStampMapping, RoundsHalfAMillisecondToTheLaterTime)
{
    std::tuple<int, int, int> const cases[] = {{7, 0, 0}, {8, 0, 1}, {9, 0, 1}, {10, 1, 1}, {24, 1, 2}};
    for (auto const& [frames, back, ahead] : cases) {
        input(160, 990);
        // Once 161 frames are generated, all but one frame of this input is left. With 8 left,
        // exactly half a millisecond, the generated stamp stays at 1000 and the unused input gets
        // 2001.
        input(1 + frames, 1000);
        EXPECT_EQ(generate(161), 1000 - back) << frames;
        consume(2000);
        EXPECT_THAT(endStream(), ElementsAre(2000 + ahead)) << frames;
    }
}

TEST_F(TimeStampMapping, EveryReadingOfTheClockIsATimeAndEstimatesWrapWithIt)
{
    constexpr long long kTurn = 1LL << 32;
    // The clock turns over after 32 bits. Ten milliseconds before 9 is -1, which becomes the last
    // value before the turn, and 0 is a time like others and does not mean a missing one.
    input(320, 9);
    EXPECT_EQ(generate(160), kTurn - 1);
    EXPECT_EQ(generate(160), 9);
    EXPECT_THAT(consume(kTurn - 10), IsEmpty());
    EXPECT_THAT(consume(0), ElementsAre(0));

    input(160, 0);
    input(160, 10);
    EXPECT_EQ(generate(240), 5);
    EXPECT_THAT(consume(kTurn - 3), ElementsAre(kTurn - 8));
    EXPECT_THAT(endStream(), ElementsAre(2));
    EXPECT_THAT(log_.errors(), IsEmpty());
}

TEST_F(TimeStampMapping, AWrittenOffPackageIsReportedAfterThePackagesBeforeIt)
{
    input(160, 1000);
    EXPECT_THAT(writeOff(160), ElementsAre(1000)) << "before any consumption, at its own time";
    for (long long const stamp : {1010, 1020, 1030, 1040, 1050})
        input(160, stamp);
    EXPECT_EQ(generate(240), 1015);
    // This writes off half of the 1020 package and half of the 1030 one, and the next call the
    // rest of the latter. Both wait for the 240 frames generated before them and are then reported
    // at the end of those, 2000.
    EXPECT_THAT(writeOff(160), IsEmpty());
    EXPECT_THAT(writeOff(80), IsEmpty());
    EXPECT_EQ(generate(160), 1040);
    EXPECT_THAT(consume(2000), ElementsAre(1995, 2000, 2000)) << "frames that nobody heard take no time";
    EXPECT_EQ(heard_, 3) << "the input of a package written off served all the same";
    EXPECT_THAT(consume(2010), ElementsAre(2010));
    EXPECT_THAT(writeOff(160), ElementsAre(2010)) << "with nothing before it, at the last consumption's time";
    EXPECT_THAT(abortStream(), IsEmpty());
}

TEST_F(TimeStampMapping, AMissingTimeStampStaysMissing)
{
    input(160, kNoTimeStamp);
    input(160, kNoTimeStamp);
    EXPECT_EQ(generate(200), kNoTimeStamp);
    // The end of the stream lets the second input be reported too, although 120 of its frames are
    // unused. kNoTimeStamp is handed through and must not enter any sum.
    endStream();
    EXPECT_THAT(consume(kNoTimeStamp), ElementsAre(kNoTimeStamp, kNoTimeStamp));
}

TEST_F(TimeStampMapping, TheLastPackageOfAStreamReportsTheUnusedInputButNotTheNextStream)
{
    input(160, 1000);
    input(160, 1010);
    generate(100);
    // 120 frames, or 7.5 ms, are left, and 1002.5 rounds to 1003. They end with their stream and
    // do not shift the stamps of the next one.
    EXPECT_EQ(generate(100), 1003);
    EXPECT_THAT(endStream(), IsEmpty());
    input(160, 5000);
    EXPECT_EQ(generate(160), 5000);

    EXPECT_THAT(consume(1990), IsEmpty());
    // The first input ended 40 frames, or 2.5 ms, before 2000, and the 120 unused frames put the
    // second at 2007.5. Both round to the later time.
    EXPECT_THAT(consume(2000), ElementsAre(1998, 2008));
    EXPECT_THAT(consume(6000), ElementsAre(6000));
}

TEST_F(TimeStampMapping, AStreamThatIsFullyConsumedReportsItsUnusedInputAtOnce)
{
    for (int const frames : {80, 160, 320})
        input(frames, 500);
    generate(80);
    consume(1000);
    EXPECT_THAT(endStream(), ElementsAre(1010, 1020));

    input(160, 3000);
    EXPECT_THAT(endStream(), ElementsAre(kNoTimeStamp)) << "the last stream's consumption is forgotten";
}

TEST_F(TimeStampMapping, AnAbortReportsEveryOutstandingPackageAndAResetNone)
{
    for (int count = 0; count < 4; ++count)
        input(160, 1000);
    generate(200);
    generate(200);
    consume(1995);
    EXPECT_THAT(abortStream(), ElementsAre(1995, 1995, 1995));

    input(160, 3000);
    EXPECT_EQ(generate(80), 2995);
    EXPECT_THAT(consume(4000), IsEmpty());
    // Neither reset() nor a new configure() reports the input it drops, so the abort finds only
    // the package of 6000. At 8 kHz its 80 unused frames last 10 ms.
    EXPECT_EQ(mapper_.reset(), RC_OK);
    input(160, 5000);
    EXPECT_EQ(mapper_.configure(8000), RC_OK);
    input(160, 6000);
    EXPECT_EQ(generate(80), 5990);
    EXPECT_THAT(abortStream(), ElementsAre(kNoTimeStamp));
}

TEST_F(TimeStampMapping, RemovedPackagesAreWrittenOffAndTheirInputIsReportedInTurn)
{
    for (long long const stamp : {1000, 1010, 1020})
        input(160, stamp);
    for (int const frames : {240, 200})
        generate(frames);
    writeOff(40);
    EXPECT_THAT(dump(0), IsEmpty());
    // Two generated packages are left to remove, as the 40 frames written off do not count as one.
    EXPECT_THAT(dump(3, RC_ERROR), IsEmpty()) << "a package written off already is no more to be dumped";
    EXPECT_TRUE(log_.has("not enough stored for the removal of 3 packages."));

    EXPECT_THAT(dump(1), IsEmpty()) << "the package before it waits";
    EXPECT_THAT(consume(2000), ElementsAre(1995, 2000, 2000));
    EXPECT_EQ(heard_, 1) << "the input that only the dumped packages complete, and what was written off among them, "
                            "served nobody";

    // With none before them they are reported at once, and the end of the stream goes with the last of them.
    input(160, 1030);
    input(240, 1045);
    generate(160);
    generate(160);
    EXPECT_THAT(endStream(), IsEmpty());
    // The first input ends within the removed data and gets the time of the last consumption; its
    // 80 unused frames put the second 5 ms later.
    EXPECT_THAT(dump(2), ElementsAre(2000, 2005));
    input(160, 3000);
    EXPECT_EQ(generate(160), 3000);
    EXPECT_THAT(consume(4000), ElementsAre(4000));
    EXPECT_THAT(abortStream(), IsEmpty());
}

TEST_F(TimeStampMapping, RejectedCallsChangeNothing)
{
    EXPECT_EQ(generate(160, RC_ERROR), kNoTimeStamp);
    input(160, 1000);
    consume(2000, RC_ERROR);
    EXPECT_EQ(log_.count("there is nothing stored to calculate the time stamps."), 2);

    EXPECT_EQ(mapper_.configure(0), RC_ERROR);
    EXPECT_EQ(mapper_.setInputTimestamp(0, 5), RC_ERROR);
    generate(0, RC_ERROR);
    EXPECT_EQ(mapper_.writeOffGeneratedData(0, stamps_), RC_ERROR);
    EXPECT_EQ(generate(160), 1000);
    dump(-1, RC_ERROR);
    // One message for each call with a bad number, from configure(0) to dump(-1). The stamp of
    // 1000 in between shows that the stored input was left as it was.
    EXPECT_EQ(log_.count("has to be grater than 0"), 5);

    EXPECT_THAT(consume(2000), ElementsAre(2000));
    EXPECT_THAT(abortStream(), IsEmpty());
}

TEST_F(TimeStampMapping, OnlyAnAbortWorksBeforeConfiguration)
{
    TimeStampMapper fresh("fresh", rc_);
    long long stamp = 0;
    for (ResultCode const result :
         {fresh.reset(), fresh.setInputTimestamp(1, 1), fresh.getTimeStampForGeneratedData(1, stamp),
          fresh.getConsumptionTimeStamps(1, stamps_, heard_), fresh.removeGeneratedPackages(0, stamps_),
          fresh.signalEndOfStream(stamps_)})
        EXPECT_EQ(result, RC_ERROR);
    EXPECT_EQ(fresh.signalAbort(stamps_), RC_OK);
    EXPECT_EQ(log_.count("(): interface call not permitted on an unconfigured module."), 6);
    EXPECT_TRUE(log_.has("TimeStampMapper::signalEndOfStream(): interface call"));
}

TEST_F(TimeStampMapping, FramesThatDoNotAddUpAreReported)
{
    input(160, 1000);
    // The package is recorded in spite of the error, so its 200 - 160 = 40 missing frames are
    // reported again when it is consumed.
    EXPECT_EQ(generate(200, RC_ERROR), kNoTimeStamp);
    EXPECT_TRUE(log_.has("pendingUsedInputFrames has to be zero. current value 40."));
    consume(2000, RC_ERROR);
    EXPECT_TRUE(log_.has("to consider all frames. Still pending 40, expected 0."));

    input(160, 1010);
    generate(190, RC_ERROR);
    dump(1, RC_ERROR);
    EXPECT_TRUE(log_.has("to consider all frames. Still pending 30, expected 0."));

    input(160, 1020);
    generate(200, RC_ERROR);
    // Input that arrives before the consumption makes up for the 40 missing frames.
    input(40, 1023);
    consume(3000);
    input(160, 1033);
    endStream(RC_ERROR);
    EXPECT_TRUE(log_.has("to consider all input packages. Still pending 1, expected 0."));
}

TEST_F(TimeStampMapping, AllocatesNothingOnceWarm)
{
    auto const stream = [&] {
        // Each round leaves one input frame over, so inputs and packages drift apart. Of the 200
        // packages one is removed and 150 are consumed, which leaves 49 for the abort.
        for (int count = 0; count < 100; ++count) {
            input(441, 1000 + count);
            generate(160);
            generate(280);
        }
        mapper_.removeGeneratedPackages(1, stamps_);
        for (int count = 0; count < 150; ++count)
            consume(2000 + count);
        mapper_.signalEndOfStream(stamps_);
        abortStream();
    };
    log_.setLevel(common::logging::LL_NONE);
    // The first pass lets the storage grow to what the second one needs.
    stream();
    HeapProbe const heap;
    stream();
    EXPECT_EQ(heap.allocations(), 0);
}

TEST(TimeStampMapper, ACallThatRanOutOfMemoryCanBeRepeated)
{
    LogCapture const quiet(common::logging::LL_NONE);
    // Made outside, so that its allocation is not among those that fail.
    String const name = "test";
    failEachAllocation([&](HeapProbe& heap) {
        int failures = 0;
        auto const insist = [&](auto call) {
            // Repeats only the first call that fails; a second failing call is just counted and
            // breaks the final check.
            if (call() != RC_OK && ++failures == 1)
                call();
        };
        ResultCode rc = RC_OK;
        TimeStampMapper mapper(name, rc);
        mapper.configure(16000);
        for (long long count = 1, stamp = 0; count <= 40; ++count) {
            insist([&] { return mapper.setInputTimestamp(160, count); });
            insist([&] { return mapper.getTimeStampForGeneratedData(160, stamp); });
            EXPECT_EQ(stamp, count);
        }
        Array<long long> stamps;
        int heard = 0;
        insist([&] { return mapper.getConsumptionTimeStamps(2000, stamps, heard); });
        EXPECT_THAT(stamps, ElementsAre(2000));
        mapper.signalAbort(stamps);
        EXPECT_EQ(stamps.count(), 39);
        EXPECT_EQ(failures, heap.hasFailed() ? 1 : 0);
    });
}

} // namespace
} // namespace velora::audio
