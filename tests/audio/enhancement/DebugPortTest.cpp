/*
 * Drives an audio debug port over real loopback sockets, with peers as its remote clients. The
 * fixture opens the port on a reserved number and plays the engine one frame at a time: it borrows
 * a descriptor, copies out the received bytes, fills in an answer and gives the descriptor back.
 * Reading is therefore polling, as bytes come in only while frames run. What the port's own
 * threads did is judged from captured log texts, which also tell a test when a connection or a
 * loss has happened. A log consumer at the end of the chain runs a frame from inside a log call.
 */
#include "audio/enhancement/QveTcpDebugInterface.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Peer.h"
#include "tests/support/Signals.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>

namespace velora::test {
namespace {

using namespace audio;

// A TCP connect can succeed in the listen backlog before the port has accepted it, so tests wait
// for this text where the port itself must know the client.
constexpr char const* kConnected = "socketWait4Connection(): Vantrel_PAL_Socket connected";
constexpr char const* kLost = "socketWrite() failed - message lost.";

class DebugPort : public testing::Test
{
protected:
    // A fatal assertion in here leaves just this helper; the calling test goes on.
    void open(int frameShift = 160)
    {
        ResultCode rc = RC_OK;
        debug.emplace("sse", port, frameShift, 6, rc);
        ASSERT_EQ(rc, RC_OK);
    }

    /// One frame of an engine that writes `bytes` and claims to have written `count`. Returns what it was offered.
    std::string frame(std::string const& bytes = "", std::optional<int> count = {})
    {
        tqveDebug descriptor{};
        EXPECT_EQ(debug->prepareQveDebugBuffer(descriptor), RC_OK);
        // Copied before the descriptor goes back, because the borrow ends there.
        std::string const received(descriptor.rxData, descriptor.rxData + descriptor.rxCount);
        // Nothing bounds this copy, so `bytes` must fit the lent buffer, 2200 bytes at the default
        // frame shift.
        std::copy(bytes.begin(), bytes.end(), descriptor.txData);
        descriptor.txCount = count.value_or(bytes.size());
        EXPECT_EQ(debug->returnQveDebugBuffer(descriptor), RC_OK);
        return received;
    }

    // Runs frames that answer nothing until `count` bytes have come. The last frame may bring more
    // than was asked for, so comparing the result for equality also proves that nothing extra
    // arrived.
    std::string receive(std::size_t count)
    {
        std::string bytes;
        EXPECT_TRUE(eventually([&] { return (bytes += frame()).size() >= count; }));
        return bytes;
    }

    // Declared before `debug` and so destroyed after it: what the port logs while it shuts down is
    // still captured.
    LogCapture log{common::logging::LL_INFO};
    Peer const reservation{};
    std::uint16_t const port = reservation.reservePort();
    std::optional<QveTcpDebugInterface> debug;
};

// The first frame runs with no client, and its 14 bytes are reported as lost. Two clients in turn
// then show that the port listens again after one has left.
TEST_F(DebugPort, PassesBytesBothWaysForOneClientAfterAnother)
{
    open();
    EXPECT_EQ(frame("nobody listens"), "");
    ASSERT_TRUE(log.waitFor("socketWrite() incomplete sent 0 of 14 bytes"));
    EXPECT_TRUE(log.has(kLost));

    for (int const turn : {1, 2}) {
        Peer const client;
        ASSERT_TRUE(client.connectTo(kLoopback, port));
        std::string const request = toBytes(noise(150, 30000, turn));
        client.write(request);
        EXPECT_EQ(receive(request.size()), request);

        frame("one");
        // The explicit length keeps the leading zero byte, at which a plain C string would end.
        // Together with "one" that makes the 7 bytes read below.
        frame(std::string("\0two", 4));
        EXPECT_EQ(client.read(7), std::string("one\0two", 7));
    }
    // Ended before the check, so that errors logged during shutdown count too.
    debug.reset();
    EXPECT_THAT(log.errors(), testing::IsEmpty());
}

TEST_F(DebugPort, CutsAWrittenCountToTheSendBuffer)
{
    open();
    Peer const client;
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    ASSERT_TRUE(log.waitFor(kConnected));

    // The size at which the port is expected to cut. Had the frame of -1 sent something, it would
    // come first in the 2203 bytes; had more than 2200 gone out, "end" would not follow directly.
    std::string const full(2200, 'x');
    frame("never sent", -1);
    frame(full, INT_MAX);
    frame("end");
    EXPECT_EQ(client.read(2203), full + "end");
}

TEST_F(DebugPort, AFloodPausesReadingAndLosesNothing)
{
    constexpr char const* kGrows = "rxQueue is full --> will add 2 new buffer elements";
    // The pool grows from 4 buffers to its maximum by two at a time: a maximum of 10 would give
    // (10 - 4) / 2 = 3 messages.
    constexpr int kGrowths = (DebugBufferPool::kMaxBuffers - 4) / 2;
    open();
    Peer const client;
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    std::string const flood = toBytes(numbered(8000));
    client.write(flood);
    // No frame runs until here, so nothing empties the queue and it has to grow to its limit.
    ASSERT_TRUE(log.waitFor(kGrows, kGrowths));

    EXPECT_EQ(receive(flood.size()), flood);
    EXPECT_EQ(log.count(kGrows), kGrowths);

    // It must also end while the reading is paused.
    client.write(flood);
    // Takes just the first bytes of the second flood; the fixture then destroys the port with the
    // rest unread.
    receive(1);
}

TEST_F(DebugPort, AClientThatNeverReadsLosesMessagesWithOneWarningButIsStillHeard)
{
    open(8192);
    for (int const session : {1, 2}) {
        Peer const client;
        ASSERT_TRUE(client.connectTo(kLoopback, port));
        // The log is not cleared between sessions, so the second one waits for the second
        // occurrence.
        ASSERT_TRUE(log.waitFor(kConnected, session));
        ASSERT_TRUE(eventually([&] {
            frame("", INT_MAX);
            return log.count(kLost) >= session;
        }));

        // By now messages are being lost. A hundred more frames must neither allocate nor add a
        // warning. The helper handles only empty strings here, so it brings no allocations of its
        // own.
        HeapProbe const probe;
        for (int n = 0; n < 100; ++n)
            frame("", INT_MAX);
        EXPECT_EQ(probe.allocations(), 0);
        EXPECT_EQ(log.count(kLost), session) << "a second of frames at 10 ms";
        client.write("?");
        EXPECT_EQ(receive(1), "?");
    }
}

TEST_F(DebugPort, ASessionStartsWithNothingOfTheLastOne)
{
    open();
    std::optional<Peer> first(std::in_place);
    ASSERT_TRUE(first->connectTo(kLoopback, port));
    first->write(std::string(300, 'a'));
    // Takes what one frame offers. Whatever is left of the 300 bytes must not reach the second
    // session.
    ASSERT_FALSE(receive(1).empty());

    // A frame that begins while the first client is there answers it, even when it ends after the next one came.
    tqveDebug asked{};
    // Borrowed by hand instead of through frame(), so that the change of clients falls between the
    // borrow and the return.
    ASSERT_EQ(debug->prepareQveDebugBuffer(asked), RC_OK);
    Peer const second;
    ASSERT_TRUE(second.connectTo(kLoopback, port));
    first.reset();
    ASSERT_TRUE(log.waitFor(kConnected, 2));
    second.write("b");
    std::string const late = "for the first";
    std::copy(late.begin(), late.end(), asked.txData);
    asked.txCount = static_cast<int>(late.size());
    ASSERT_EQ(debug->returnQveDebugBuffer(asked), RC_OK);

    EXPECT_EQ(receive(1), "b");
    frame("for the second");
    // Had the late answer been sent here, these 14 bytes would be its 13 and then an "f".
    EXPECT_EQ(second.read(14), "for the second");
    EXPECT_THAT(log.errors(), testing::IsEmpty());
}

TEST_F(DebugPort, AClientThatHasGoneFreesThePortAtOnce)
{
    constexpr char const* kWriteFailed = "socketWrite(): Vantrel_PAL_SocketWrite() failed";
    open(8192);
    std::optional<Peer> first(std::in_place);
    ASSERT_TRUE(first->connectTo(kLoopback, port));
    ASSERT_TRUE(log.waitFor(kConnected));
    std::string const request(32 * 1024, 'a');
    first->write(request);

    // It reads none of the answers, so they fill the sockets and then the pool.
    std::size_t taken = 0;
    ASSERT_TRUE(eventually([&] {
        taken += frame("", INT_MAX).size();
        return log.has(kLost);
    }));
    // Checks the setup: part of the first request must still be unread when its client goes, or
    // the "b" below would prove nothing about leftovers.
    ASSERT_LT(taken, request.size());

    Peer const second;
    ASSERT_TRUE(second.connectTo(kLoopback, port));
    second.write("b");
    log.clear();
    first.reset(); // with answers unread, so its system resets the connection
    ASSERT_TRUE(log.waitFor(kWriteFailed));

    EXPECT_EQ(receive(1), "b");
    EXPECT_THAT(log.errors(), testing::ElementsAre(testing::HasSubstr(kWriteFailed)));
    EXPECT_THAT(log.warnings(), testing::IsEmpty());
}

/// While a thread of the debug port logs one of the watched texts, runs a frame on a thread of its own, as the audio
/// thread would. Had the logging thread kept a lock that frames need, the frame could not run.
class FrameDuringLog final : public common::logging::ILogConsumer
{
public:
    FrameDuringLog(std::vector<std::string> watched, std::function<void()> frame)
        : watched_(std::move(watched)), frame_(std::move(frame))
    {
        common::logging::ILogger::getInstance()->setConsumer(this);
    }

    ~FrameDuringLog() override
    {
        // Unregistered first, so that no further log call starts to wait for a runner that is
        // about to stop.
        common::logging::ILogger::getInstance()->setConsumer(nullptr);
        {
            std::lock_guard const lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        runner_.join();
    }

    testing::AssertionResult frameRanDuring(std::string const& text)
    {
        std::unique_lock lock(mutex_);
        // Twice the patience, because consumeText() may itself wait that long before it records a
        // failure. A blocked frame is then told apart from a text that was not logged.
        if (!changed_.wait_for(lock, 2 * kPatience, [&] { return outcomes_.count(text) > 0; }))
            return testing::AssertionFailure() << "not logged: " << text;
        if (!outcomes_[text])
            return testing::AssertionFailure() << "no frame could run while this was logged: " << text;
        return testing::AssertionSuccess();
    }

private:
    // Holds the logging thread until a frame has finished or patience runs out, and records which
    // under the watched text. A text is then erased, so later repeats pass without waiting.
    void consumeText(common::logging::ILogModule const& /*module*/, common::logging::LogLevel /*level*/,
                     char const* text, int /*line*/) override
    {
        // The frame's own log calls arrive on the runner, which would otherwise wait here for
        // itself.
        if (std::this_thread::get_id() == runner_.get_id())
            return;
        std::unique_lock lock(mutex_);
        auto const watched = std::find_if(watched_.begin(), watched_.end(), [&](std::string const& part) {
            return std::strstr(text, part.c_str()) != nullptr;
        });
        if (watched == watched_.end())
            return;

        int const before = frames_;
        requested_ = true;
        changed_.notify_all();
        outcomes_[*watched] = changed_.wait_for(lock, kPatience, [&] { return frames_ > before; });
        watched_.erase(watched);
        changed_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        // The comma makes each turn wait first and then test for the stop, which wins over a
        // pending request.
        while (changed_.wait(lock, [this] { return requested_ || stopped_; }), !stopped_) {
            requested_ = false;
            // Released while the frame runs, since logging threads and frameRanDuring() need the
            // mutex.
            lock.unlock();
            frame_();
            lock.lock();
            ++frames_;
            changed_.notify_all();
        }
    }

    std::vector<std::string> watched_;
    std::function<void()> const frame_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, bool> outcomes_;
    int frames_ = 0;
    bool requested_ = false;
    bool stopped_ = false;
    // Must stay the last member: the thread starts right here and uses the ones above.
    std::thread runner_{[this] { run(); }};
};

TEST_F(DebugPort, FramesRunWhileItsThreadsLog)
{
    constexpr char const* kGrows = "rxQueue is full";
    open();
    FrameDuringLog watch({kLost, kConnected, kGrows}, [this] { frame("x"); });
    frame("x"); // with nobody connected, the send thread reports it lost
    EXPECT_TRUE(watch.frameRanDuring(kLost));

    Peer const client;
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    EXPECT_TRUE(watch.frameRanDuring(kConnected));
    // Eight buffers' worth, with no frames but the watch's own to take them, so the queue has to
    // grow.
    client.write(std::string(8 * TcpRxThread::kBufferSize, 'c'));
    EXPECT_TRUE(watch.frameRanDuring(kGrows));
}

TEST_F(DebugPort, LendsOneDescriptorAtATime)
{
    open();
    tqveDebug descriptor{};
    EXPECT_EQ(debug->returnQveDebugBuffer(descriptor), RC_ERROR);
    ASSERT_EQ(debug->prepareQveDebugBuffer(descriptor), RC_OK);
    EXPECT_EQ(debug->prepareQveDebugBuffer(descriptor), RC_ERROR);
    // A return with a changed pointer is refused and the buffer stays borrowed, which the last
    // expected message reports at destruction.
    ++descriptor.txData;
    EXPECT_EQ(debug->returnQveDebugBuffer(descriptor), RC_ERROR);

    ResultCode rc = RC_OK;
    EXPECT_EQ(QveTcpDebugInterface("second", port, 160, 2, rc).prepareQveDebugBuffer(descriptor), RC_ERROR);
    EXPECT_EQ(rc, RC_ERROR);
    debug.reset();

    // One message for each wrong step, in order; the second instance gives two, for its
    // construction and for the call on it.
    EXPECT_THAT(log.errors(),
                testing::ElementsAre("returnQveDebugBuffer(): no buffer was borrowed",
                                     "prepareQveDebugBuffer(): last buffer wasn't returned",
                                     "returnQveDebugBuffer(): invalid param", "Vantrel_PAL_SocketCreateServer() failed",
                                     "instance is invalid", testing::HasSubstr("still an tx buffer on tour")));
}

TEST_F(DebugPort, ServesAClientThatConnectsDuringConstruction)
{
    for (int round = 0; round < 20; ++round) {
        std::optional<Peer> client;
        std::thread connecting([&] {
            // Retries with a new peer until the port listens, so the connection falls as early as
            // possible, perhaps before the constructor has returned.
            while (!client.emplace().connectTo(kLoopback, port))
                std::this_thread::yield();
            client->write("early");
        });
        open();
        connecting.join();
        EXPECT_EQ(receive(5), "early");
        debug.reset();
    }
}

TEST_F(DebugPort, ClientsMayComeAndGoWhileItWritesAndEnds)
{
    for (int round = 0; round < 20; ++round) {
        log.clear();
        open();
        std::thread clients([this] {
            for (int n = 0; n < 8; ++n)
                Peer().connectTo(kLoopback, port);
        });
        EXPECT_TRUE(eventually([this] {
            frame("data");
            return log.count(kConnected) > 0;
        }));
        // The other thread may still be connecting at this moment.
        debug.reset();
        clients.join();
        // Both threads must have ended by the time the destructor returned; the log was cleared
        // for this round.
        EXPECT_EQ(log.count("run() finished"), 2);
    }
}

} // namespace
} // namespace velora::test
