/*
 * Joins the source end of a producer to the sink end of a consumer and checks what passes between
 * them: chunks and announcements downstream, consumption reports upstream. Connecting and
 * disconnecting start at the sink, and both modules are told and may refuse. The two derived
 * modules expose these calls as replaceable callbacks, so that a test can refuse, call back or
 * linger inside a call. Later tests bring in a second thread to end a connection while a call is
 * under way, and the last one checks the guard that makes a shutdown wait for running calls.
 */
#include "audio/stream/ShutdownSync.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LockProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

#include <future>

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char const* kFirstChunk = "requestAudioChunk(): First audio chunk fetched.";

class Producer : public TestProducer
{
public:
    Producer() : TestProducer("in", pcm(16000, 2, 2)) {}

    ResultCode announceSinkConnected(int /*sourceIndex*/) override { return onConnect(); }
    ResultCode announceSinkDisconnected(int /*sourceIndex*/) override { return onDisconnect(); }
    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override
    {
        // Runs before the chunk is handed out, so a callback can change the connection in the
        // middle of a fetch.
        onFetch();
        return TestProducer::requestAudioChunk(sourceIndex, chunk);
    }

    std::function<ResultCode()> onConnect = [] { return RC_OK; };
    // Takes a copy of the default above, so a test that replaces one callback leaves the other as
    // it was.
    std::function<ResultCode()> onDisconnect = onConnect;
    std::function<void()> onFetch = [] {};
};

class Consumer : public TestConsumer
{
public:
    Consumer() : TestConsumer("out") {}

    ResultCode announceSourceConnected(int /*sinkIndex*/) override { return answer; }
    ResultCode announceSourceDisconnected(int /*sinkIndex*/) override
    {
        onDisconnect();
        return answer;
    }
    ResultCode announceFramesDropped(int /*sinkIndex*/) override
    {
        onDrop();
        return RC_OK;
    }
    ResultCode announceSourceClosed(int sinkIndex) override
    {
        // The base class handles the close first, and its result is kept, so a callback that
        // disconnects cannot change the answer.
        ResultCode const rc = TestConsumer::announceSourceClosed(sinkIndex);
        onClose();
        return rc;
    }

    // Answers both the connection and the disconnection, so a test that wants just one of them
    // refused must change it in between.
    ResultCode answer = RC_OK;
    std::function<void()> onClose = [] {};
    std::function<void()> onDisconnect = onClose;
    // Empty by default, and calling an empty std::function throws. A test in which dropped frames
    // reach the consumer must set it first.
    std::function<void()> onDrop;
};

/// Two modules whose ends the test connects by hand.
class Connection : public ManagerTest
{
protected:
    ResultCode connect() { return out->sink().connectAudioSource(&in->source()); }
    ResultCode disconnect() { return out->sink().disconnectAudioSource(); }
    // Asks both ends, so a connection undone on one side alone still counts as connected.
    bool eitherEndIsConnected() const { return in->source().requestIsConnected() || out->sink().requestIsConnected(); }

    // Held by pointer, so that a test can destroy a module and put a new one in its place.
    std::unique_ptr<Producer> in = std::make_unique<Producer>();
    std::unique_ptr<Consumer> out = std::make_unique<Consumer>();
    // Two channels of two samples, one channel after the other: 1, 2 and then 11, 12.
    Samples const chunk{1, 2, 11, 12};
};

TEST_F(Connection, CarriesChunksDownAndReportsUpWithoutAllocating)
{
    ASSERT_EQ(connect(), RC_OK);
    EXPECT_EQ(out->start(), RC_OK);
    EXPECT_TRUE(out->sink().requestIsActive());
    in->push(chunk, 5);
    EXPECT_THAT(out->samples(1), ElementsAre(11, 12));
    EXPECT_THAT(in->consumptions(), ElementsAre(sConsumption{5}));

    // Starts after one chunk has made the whole trip, so the zero below applies to the steady flow
    // and not to the first use.
    HeapProbe const heap;
    for (int round = 0; round < 100; ++round)
        in->push(chunk);
    EXPECT_EQ(heap.allocations(), 0);
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_EQ(out->chunks().size(), 101U);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Connection, ARefusalByEitherModuleLeavesBothEndsFree)
{
    in->onConnect = [] { return RC_OUT_OF_MEMORY; };
    EXPECT_EQ(connect(), RC_ERROR);
    EXPECT_FALSE(eitherEndIsConnected());

    int disconnections = 0;
    in->onConnect = [] { return RC_OK; };
    in->onDisconnect = [&] { return ++disconnections, RC_OK; };
    // The producer has agreed by the time the consumer refuses, so it must be told once that the
    // connection is off.
    out->answer = RC_ERROR;
    EXPECT_EQ(connect(), RC_ERROR);
    EXPECT_FALSE(eitherEndIsConnected());
    EXPECT_EQ(disconnections, 1);

    out->answer = RC_OK;
    ASSERT_EQ(connect(), RC_OK);
    // A refused disconnection is reported but still carried out. The second attempt finds a free
    // end and succeeds, although the consumer's answer is still RC_ERROR.
    out->answer = RC_ERROR;
    EXPECT_EQ(disconnect(), RC_ERROR);
    EXPECT_FALSE(eitherEndIsConnected());
    EXPECT_EQ(disconnect(), RC_OK);
}

TEST_F(Connection, AnEndHasOnePartner)
{
    ASSERT_EQ(connect(), RC_OK);
    TestConsumer other("other");
    // Here the source end refuses a second sink. In the next call the sink end refuses a second
    // source, hence the two different messages.
    EXPECT_EQ(other.sink().connectAudioSource(&in->source()), RC_ERROR);
    EXPECT_EQ(connect(), RC_ERROR);
    EXPECT_TRUE(log.has("audioSinkConnected(): module is already connected to a sink."));
    EXPECT_TRUE(log.has("connectAudioSource(): module is already connected to a source."));

    // The failed attempts must not have harmed the first connection.
    in->push(chunk);
    EXPECT_EQ(out->chunks().size(), 1U);
}

TEST_F(Connection, UnconnectedEndsFailAndSayWhy)
{
    AudioChunkImpl const some;
    // Starts as a valid pointer, so the null afterwards shows that the failed call cleared it.
    IAudioChunk const* fetched = &some;
    EXPECT_EQ(out->sink().requestAudioChunk(fetched), RC_ERROR);
    EXPECT_EQ(fetched, nullptr);
    EXPECT_EQ(out->sink().requestChunksAvailable(), -1);
    // The sink end checks the pointer before the connection, so its message is about the pointer.
    // The source end, given null further down, complains about the connection.
    EXPECT_EQ(out->sink().announceReturnAudioChunk(nullptr), RC_ERROR);
    EXPECT_EQ(out->sink().chunksAvailable(), RC_ERROR);
    EXPECT_EQ(in->source().getChunksAvailableForSink(), 0);
    EXPECT_EQ(in->source().returnAudioChunkFromSink(nullptr), RC_ERROR);
    EXPECT_EQ(in->close(), RC_ERROR);
    EXPECT_THAT(log.errors(),
                ElementsAre("requestAudioChunk(): module is not connected to a source.",
                            "requestChunksAvailable(): module is not connected to a source.",
                            "announceReturnAudioChunk(): the passed pointer to the chunk is invalid (0x0).",
                            " chunksAvailable(): module is not connected to a source.",
                            " getChunksAvailableForSink(): module is not connected to a sink.",
                            " returnAudioChunkFromSink(): module is not connected to a sink.",
                            "announceSourceClosed(): module is not connected to a sink."));
    EXPECT_EQ(log.lines().back().instance, "in:in");
}

TEST_F(Connection, ADisconnectionThatAnswersTheCloseIsNoError)
{
    connect();
    // Disconnects from inside the announcement, while the producer's close() is still running.
    out->onClose = [&] { EXPECT_EQ(out->sink().disconnectAudioSource(), RC_OK); };
    EXPECT_EQ(in->close(), RC_OK);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Connection, WhatIsSaidAcrossAConnectionThatHasJustEndedIsNoFault)
{
    ASSERT_EQ(connect(), RC_OK);
    ASSERT_EQ(disconnect(), RC_OK);

    // The producer was under way when the consumer left, or the sink end let go before the source end.
    EXPECT_EQ(in->push(chunk), RC_OK);
    EXPECT_EQ(in->source().announceFramesDropped(), RC_OK);
    EXPECT_EQ(in->abort(), RC_OK);
    EXPECT_EQ(in->close(), RC_OK);
    // The sink accepts these late calls but does not pass them on, so the module's count of
    // announcements stays at 0. On ends that were never connected, chunksAvailable() is an error
    // instead.
    for (auto const announcement : {&AudioSinkImpl::chunksAvailable, &AudioSinkImpl::framesDropped,
                                    &AudioSinkImpl::sourceClosed, &AudioSinkImpl::abortProcessing})
        EXPECT_EQ((out->sink().*announcement)(), RC_OK);
    EXPECT_EQ(out->announcements, 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Connection, LogsTheFirstChunkOfEachStream)
{
    log.setLevel(common::logging::LL_INFO);
    out->pace = TestConsumer::Manual;
    connect();
    for (int n = 0; n < 4; ++n)
        in->queue(chunk);
    out->fetch();
    in->close();
    // The chunks left over from before the close still belong to the old stream, so draining them
    // logs no second first chunk. The next push after a close or an abort starts a new stream.
    out->drain();
    EXPECT_EQ(log.count(kFirstChunk), 1);

    out->pace = TestConsumer::Eager;
    in->push(chunk);
    in->push(chunk);
    EXPECT_EQ(log.count(kFirstChunk), 2);
    in->abort();
    in->push(chunk);
    EXPECT_EQ(log.count(kFirstChunk), 3);
}

TEST_F(Connection, WhatTheModuleHoldsWhenToldOfTheDisconnectionIsAllThatItMustReturn)
{
    connect();
    out->pace = TestConsumer::Manual;
    in->queue(chunk);
    in->queue(chunk);
    ASSERT_TRUE(out->fetch());

    // Starts as RC_OK, so the refusal checked below must come from the late fetch.
    ResultCode lateFetch = RC_OK;
    IAudioChunk const* lent = nullptr;
    // One chunk is held and one is still queued. Once the module has given back what it holds, a
    // late fetch must get nothing, since nobody would return that chunk. The join inside the
    // callback also requires the fetch to be refused at once: if it waited for the disconnection
    // to finish, both would hang.
    out->onDisconnect = [&] {
        while (out->giveBack()) {
        }
        // The module's other thread, which has not heard of the disconnection yet.
        std::thread([&] { lateFetch = out->sink().requestAudioChunk(lent); }).join();
    };
    EXPECT_EQ(disconnect(), RC_OK);
    EXPECT_EQ(lateFetch, RC_ERROR);
    EXPECT_EQ(lent, nullptr);
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(Connection, AfterEndFetchingNothingIsLentOrCountedAndAskingIsNoFault)
{
    ASSERT_EQ(connect(), RC_OK);
    out->pace = TestConsumer::Manual;
    in->queue(chunk);
    in->queue(chunk);
    ASSERT_TRUE(out->fetch());

    EXPECT_TRUE(out->sink().endFetching()) << "one chunk is out";
    IAudioChunk const* lent = nullptr;
    // A chunk is still queued, but it no longer counts once fetching has ended.
    EXPECT_EQ(out->sink().requestChunksAvailable(), 0);
    EXPECT_EQ(out->sink().requestAudioChunk(lent), RC_ERROR);
    EXPECT_EQ(lent, nullptr);
    EXPECT_FALSE(out->fetch());
    EXPECT_TRUE(out->giveBack());
    // False now that the lent chunk is back, so the return value tells whether there is still
    // something to wait for.
    EXPECT_FALSE(out->sink().endFetching());
    EXPECT_EQ(in->outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
    EXPECT_THAT(log.warnings(), IsEmpty());

    // Only for the rest of this connection.
    ASSERT_EQ(disconnect(), RC_OK);
    ASSERT_EQ(connect(), RC_OK);
    in->queue(chunk);
    EXPECT_TRUE(out->fetch());
    EXPECT_TRUE(out->giveBack());
}

TEST_F(Connection, BothEndsDumpInterleavedSamplesAndMarkTheEnd)
{
    connect();
    log.setLevel(common::logging::LL_AUDIO_DATA);
    in->push(chunk);
    // The level drops before the disconnection, yet a dump that was begun must still get its
    // closing entry, which is empty and has the end flag set.
    log.setLevel(common::logging::LL_WARNING);
    disconnect();

    using testing::FieldsAre;
    // The dump goes frame by frame, so the channels 1, 2 and 11, 12 become 1, 11, 2, 12.
    Samples const interleaved{1, 11, 2, 12};
    EXPECT_THAT(log.data(),
                ElementsAre(FieldsAre("in:in", interleaved, false), FieldsAre("out:out", interleaved, false),
                            FieldsAre("in:in", IsEmpty(), true), FieldsAre("out:out", IsEmpty(), true)));
}

TEST_F(Connection, ModulesMayCallBackFromInsideACall)
{
    connect();
    out->pace = TestConsumer::Manual;
    // The close travels down to the consumer while the consumer's own fetch is waiting for its
    // chunk. The fetch must still succeed.
    in->onFetch = [&] { in->close(); };
    in->queue(chunk);
    EXPECT_TRUE(out->fetch());
    EXPECT_EQ(out->closes, 1);

    // Ends the connection from inside a call that runs through it. The disconnection must not wait
    // for that call, because it is on the same thread.
    out->onDrop = [&] { EXPECT_EQ(disconnect(), RC_OK); };
    EXPECT_EQ(in->source().announceFramesDropped(), RC_OK);
    EXPECT_FALSE(eitherEndIsConnected());
}

TEST_F(Connection, NoEndIsFreedWhileACallRunsInIt)
{
    for (bool const downstream : {true, false}) {
        SCOPED_TRACE(downstream);
        // New events for each round, as one that is already set would let the next round run
        // ahead.
        Event entered;
        Event toldOfDisconnection;
        std::atomic<bool> left{false};
        // The call stays inside until the producer has heard of the disconnection. So
        // disconnecting must first tell the producer and then wait for running calls; the other
        // way round, the two would wait for each other.
        auto const linger = [&] {
            entered.set();
            toldOfDisconnection.wait();
            // Only a window for a disconnection that does not wait; one that does passes whatever the timing.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            left = true;
        };
        out->onDrop = linger;
        in->onStart = linger;
        in->onDisconnect = [&] { return toldOfDisconnection.set(), RC_OK; };
        connect();

        std::thread caller([&] { downstream ? in->source().announceFramesDropped() : out->start(); });
        entered.wait();
        disconnect();
        // Holds only if disconnect() came back after the lingering call had finished.
        EXPECT_TRUE(left);
        caller.join();
    }
}

TEST_F(Connection, ConsumersComeAndGoUnderARunningProducer)
{
    std::atomic<bool> done{false};
    std::thread producer([&] {
        // Announces without pause, also between two connections, so each connect and disconnect
        // below may meet a call in progress.
        while (!done) {
            in->source().announceChunksAvailable();
            std::this_thread::yield();
        }
    });
    log.setLevel(common::logging::LL_NONE);
    for (int round = 0; round < 100; ++round) {
        EXPECT_EQ(connect(), RC_OK);
        // Each round has a new consumer, so a count above 0 proves that an announcement crossed
        // this very connection.
        EXPECT_TRUE(eventually([&] { return out->announcements > 0; }));
        EXPECT_EQ(disconnect(), RC_OK);
        // Destroyed right after the disconnection, so no call from the producer's thread may still
        // be inside it.
        out.reset();
        out = std::make_unique<Consumer>();
    }
    done = true;
    producer.join();
}

/// The plain test consumer, which gives back all that it holds when its input goes.
class TestConsumerDisconnected : public ManagerTest
{
protected:
    TestProducer in{"in", pcm(16000, 2, 2)};
    TestConsumer out{"out", TestConsumer::Manual};
    Samples const chunk{1, 2, 11, 12};
};

TEST_F(TestConsumerDisconnected, InTheMiddleOfAFetchOrAReturnLosesNoChunkAndLogsNothing)
{
    struct sCase
    {
        char const* step;
        bool isReturn;
        sConsumption report;
    };
    // A chunk caught in the middle of a fetch is reported as aborted, without a time stamp. One
    // caught on its way back was consumed, so its own time stamp of 1000 is reported.
    for (auto const& [step, isReturn, report] :
         {sCase{"fetch", false, {kNoTimeStamp, IAudioSource::CT_ABORTED}}, sCase{"giveBack", true, {1000}}}) {
        SCOPED_TRACE(step);
        log.clear();
        // The producer keeps its reports over both rounds, so the earlier ones are counted here
        // and cut off before the comparison.
        std::size_t const reported = in.consumptions().size();
        ASSERT_EQ(out.sink().connectAudioSource(&in.source()), RC_OK);
        in.queue(chunk, 1000);
        ASSERT_TRUE(!isReturn || out.fetch());

        // Where the consumer lets go of its lock on the way to the producer.
        LockProbe probe;
        probe.armHere([this] { EXPECT_EQ(out.sink().disconnectAudioSource(), RC_OK); });
        // Both steps still report success, although the connection ends while they run.
        EXPECT_TRUE(isReturn ? out.giveBack() : out.fetch());
        ASSERT_TRUE(probe.join());

        EXPECT_FALSE(out.sink().requestIsConnected());
        EXPECT_EQ(out.held(), 0);
        EXPECT_EQ(in.outstanding(), 0);
        std::vector<sConsumption> reports = in.consumptions();
        reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(reported));
        EXPECT_THAT(reports, ElementsAre(report));
        EXPECT_THAT(log.errors(), IsEmpty());
    }
}

TEST(ShutdownGuard, WaitsForThoseInsideAndThenRefuses)
{
    ShutdownSync guard;
    // This permission is held beyond the inner scope. When the second one ends there, the shutdown
    // must go on waiting until methodFinished() gives back the first.
    ASSERT_TRUE(guard.runPermission());
    std::future<void> shutdown;
    {
        auto const second = ScopedShutdownSync::enter(guard);
        shutdown = std::async(std::launch::async, [&] { guard.prepareShutdown(); });
    }
    EXPECT_EQ(shutdown.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
    guard.methodFinished();
    shutdown.get();

    EXPECT_FALSE(ScopedShutdownSync::enter(guard));
    // A repeated shutdown returns instead of waiting for calls that can no longer come.
    guard.prepareShutdown();
    EXPECT_FALSE(guard.runPermission());
}

} // namespace
} // namespace velora::audio
