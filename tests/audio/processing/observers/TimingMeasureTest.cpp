/*
 * Checks a module that notes the time stamps of chunks going downstream and of consumption reports
 * going upstream, and writes the differences between neighbouring stamps to a log file, separately
 * for each path. The fixture wires it into one scenario through its second path, so the expected
 * texts carry index 1 while path 0 stays empty. The log is read only after the scenario is
 * deactivated, since that is when it is written. The static functions that evaluate such lists are
 * tested without a manager.
 */
#include "audio/processing/AudioTimingMeasureImpl.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using Timing = AudioTimingMeasureImpl;

class TimingMeasure : public ManagerTest
{
protected:
    static std::string timingJson(std::string const& file = "timing.log", std::string const& sinks = R"(["a", "b"])")
    {
        return R"({"name": "timing", "type": "AudioTimingMeasure", "source_names": ["a", "b"], "sink_names": )" +
               sinks + R"(, "log_file": ")" + file + "\"}";
    }

    bool measure(std::string const& file = "timing.log", std::string const& sinks = R"(["a", "b"])")
    {
        return run({scene}, {timingJson(file, sinks)});
    }

    // The suffix picks sink "b", the second of the configured names, which is path 1 in the log
    // and in the messages.
    std::string const scene = chain("s", {"in", "timing:b", "out"});

    TestProducer in{"in", pcm(16000, 320)};
    TestConsumer out{"out", TestConsumer::Holding};
    Samples const chunk = numbered(320);
};

// Four stamps give three differences: 20, 21 and, because the last stamp runs backwards, -2, which
// is kept with its sign. The three playback times give 30 and 20.
TEST_F(TimingMeasure, WritesTheIntervalsOfEveryPathWhenItIsDestroyed)
{
    ASSERT_TRUE(measure());
    CaptureStdout();
    for (long long const stamp : {0, 20, 41, 39})
        in.push(chunk, stamp);
    for (long long const played : {100, 130, 150})
        out.giveBack(played);
    EXPECT_EQ(GetCapturedStdout(), "..");
    manager().deActivateScenario("s");
    EXPECT_EQ(folder.read("timing.log"), "\ntimestamps from requestAudioChunk(0)\n"
                                         "\ntimestamps from requestAudioChunk(1)\n20,21,-2,\n\n\n"
                                         "\ntimestamps from announceSuccessorsAudioChunkConsumption(0)\n"
                                         "\ntimestamps from announceSuccessorsAudioChunkConsumption(1)\n30,20,");
}

// A stamp of -1 means that there is none. It is skipped rather than subtracted, so 0 and 20 become
// neighbours and give a single 20. Of the reports only one has a stamp, which is too few for a
// difference, so that list ends empty. The consumer and the producer must still see everything
// unchanged.
TEST_F(TimingMeasure, PassesOnChunksAndReportsWithoutATimeStampAndRecordsNothingOfThem)
{
    ASSERT_TRUE(measure());
    CaptureStdout();
    for (long long const stamp : {0, -1, 20})
        in.push(chunk, stamp);
    std::vector<sConsumption> const reports = {{-1}, {100}, {-1, IAudioSource::CT_ABORTED}};
    for (auto const& [stamp, type] : reports)
        out.giveBack(stamp, type);
    EXPECT_EQ(GetCapturedStdout(), "");
    // Output capture cannot be nested, so the first one is read before this one starts for the
    // failing request.
    CaptureStdout();
    IAudioChunk const* none = nullptr;
    EXPECT_EQ(out.sink().requestAudioChunk(none), RC_ERROR);
    EXPECT_EQ(GetCapturedStdout(), "requestAudioChunk(1): error, fetching from upstream failed with result=RC_ERROR\n");

    EXPECT_THAT(out.timeStamps(), ElementsAre(0, -1, 20));
    EXPECT_EQ(in.outstanding(), 0);
    EXPECT_EQ(in.consumptions(), reports);
    manager().deActivateScenario("s");
    EXPECT_THAT(folder.read("timing.log"), HasSubstr("requestAudioChunk(1)\n20,\n"));
    EXPECT_THAT(folder.read("timing.log"), testing::EndsWith("announceSuccessorsAudioChunkConsumption(1)\n"));
}

TEST_F(TimingMeasure, SaysWhyARequestFailed)
{
    ASSERT_EQ(configure({scene}, {timingJson()}), RC_OK);
    ResultCode rc = RC_OK;
    // This second object takes the same configured name but is called directly, which lets the
    // test ask for paths that the scenario does not use. Index 2 lies just past the two configured
    // sinks.
    Timing timing("timing", rc);
    ASSERT_EQ(rc, RC_OK);
    ASSERT_EQ(manager().activateScenario("s"), RC_OK);

    struct sCase
    {
        int path;
        char const* printed;
    };
    for (auto const& [path, printed] :
         {sCase{0, "requestAudioChunk(0): error, fetching from upstream failed with result=RC_ERROR\n"},
          sCase{2, "requestAudioChunk(2): error, the path has no sink\n"}}) {
        CaptureStdout();
        IAudioChunk const* lent = nullptr;
        EXPECT_EQ(timing.requestAudioChunk(path, lent), RC_ERROR);
        EXPECT_EQ(GetCapturedStdout(), printed);
    }
    manager().deActivateScenario("s");
}

// One thread pushes chunks down while another sends reports up through the same module. The first
// push comes before the capture, so its output is not counted; the two loops then make 8000 calls,
// matched by 8000 dots. Fewer than ten allocations for that many entries rule out growing a list
// by one element at a time.
TEST_F(TimingMeasure, ItsListsGrowInFewStepsWhileTwoThreadsRecord)
{
    ASSERT_TRUE(measure());
    out.pace = TestConsumer::Eager;
    in.push(chunk, 0);
    CaptureStdout();
    HeapProbe const heap;
    std::thread reporter([&] {
        for (int n = 0; n < 4000; ++n)
            out.sink().announceSuccessorsAudioChunkConsumption(n, IAudioSource::CT_CONSUMED);
    });
    for (int n = 0; n < 4000; ++n)
        in.push(chunk, n);
    // The other thread must have finished before the output is read, or dots could be missing.
    reporter.join();
    EXPECT_EQ(GetCapturedStdout(), std::string(8000, '.'));
    EXPECT_LT(heap.allocations(), 10);
}

TEST_F(TimingMeasure, NeedsAsManySinksAsSources)
{
    EXPECT_FALSE(measure("timing.log", R"(["a", "b", "c"])"));
    EXPECT_TRUE(log.has(R"(Attribute "source_names" has to match "sink_names" in its count of elements.)"));
}

TEST_F(TimingMeasure, NeedsAFileItCanOpen)
{
    EXPECT_FALSE(measure("missing/timing.log"));
    EXPECT_TRUE(log.has("unable to open log_file \"" + folder.file("missing/timing.log") + '"'));
}

// On Linux this device can be opened but refuses each write for lack of space, so the start
// succeeds and the error appears only when the log is written.
TEST_F(TimingMeasure, ReportsAFullDisk)
{
    ASSERT_TRUE(measure("/dev/full"));
    manager().deActivateScenario("s");
    EXPECT_THAT(log.errors(), ElementsAre("unable to write log_file"));
}

// Shares are in thousandths: 20 occurs once in four values (250), 22 three times (750). Rows of
// the transition table are the value before, columns the value after. 20 is followed once by 22,
// hence 0 and 1000; 22 is followed once by each, hence 500 and 500. The printed histogram also
// lists 21, which lies between the values but does not occur.
TEST(TimingStatistics, HistogramAndTransitions)
{
    Array<int> values;
    Array<int> shares;
    Array<Array<int>> transitions;
    CaptureStdout();
    Timing::calculateHistogram(Array<int>::of({22, 20, 22, 22}), values, shares, transitions);
    Timing::printHistogram(values, Array<int>::of({25, 0}));
    EXPECT_EQ(GetCapturedStdout(), "in     = {22,20,22,22}\n"
                                   "\nTransition probabilities:\n\n\t     20    22\n"
                                   "\nM_abs=\t|     0     1|   20\n\t|     1     1|   22\n"
                                   "\nM_rel=\t|  0.00  1.00|\n\t|  0.50  0.50|\n"
                                   "\nhistogram (normalized view):\n"
                                   "\tP( 20)=   2.5 |||\n\tP( 21)=   0.0 \n\tP( 22)=   0.0 \n");
    EXPECT_THAT(shares, ElementsAre(250, 750));
    EXPECT_THAT(transitions, ElementsAre(ElementsAre(0, 1000), ElementsAre(500, 500)));
}

// A package of 512 frames at 16000 Hz lasts 32 ms. Each one adds 32 to the lead and its interval
// is taken off: 32, 64, 96, then 96 + 32 - 128 = 0, so the steady state starts at index 3. In the
// second case a package lasts 500 ms and no lead builds up, even with the gap of 9000, so the
// index goes back to 0.
TEST(TimingStatistics, SteadyStateBeginsAfterTheLastLatePackage)
{
    int index = -1;
    CaptureStdout();
    Timing::calculateSteadyState(pcm(16000, 512), Array<int>::of({0, 0, 0, 128, 32, 32}), index);
    EXPECT_EQ(GetCapturedStdout(), "calculateSteadyState\nusing arrays:\ntimestampArray = {0,0,0,128,32,32}\n"
                                   "\ncalc transient effect: {32, 64, 96, 0, 0, 0}\n"
                                   "transient effect: steady-state after package nr 3\n\n");
    EXPECT_EQ(index, 3);

    Timing::calculateSteadyState(pcm(16000, 8000), Array<int>::of({500, 500, 9000}), index);
    EXPECT_EQ(index, 0);
}

// Shares are thousandths and need one entry per value, a sum above zero and at most 1000. A
// refused call leaves the output empty. Of 200 draws, 750 and 250 thousandths are 150 and 50, each
// checked to within 5.
TEST(TimingStatistics, DrawsValuesByTheirShares)
{
    auto const values = Array<int>::of({10, 20, 30});
    auto const draw = [&](std::initializer_list<int> shares, Array<int>& out) {
        CaptureStdout();
        Timing::calculateTimestampsWithDistribution(values, Array<int>::of(shares), out, 200, {});
        return GetCapturedStdout();
    };
    Array<int> out;
    EXPECT_THAT(draw({0, 0, 0}, out), HasSubstr("invalid parameters"));
    EXPECT_THAT(draw({500, 500}, out), HasSubstr("invalid parameters"));
    EXPECT_THAT(draw({500, 500, 1}, out), HasSubstr("sum(p) > 1000"));
    EXPECT_TRUE(out.isEmpty());

    EXPECT_THAT(draw({750, 0, 250}, out), HasSubstr("p      = { 750,   0, 250}\nsum(p) = 1000\nout    = {"));
    EXPECT_NEAR(std::count(out.begin(), out.end(), 10), 150, 5);
    EXPECT_NEAR(std::count(out.begin(), out.end(), 30), 50, 5);
}

} // namespace
} // namespace velora::audio
