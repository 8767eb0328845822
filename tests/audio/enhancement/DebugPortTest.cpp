#include "audio/enhancement/QveTcpDebugInterface.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Peer.h"
#include "tests/support/Signals.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <climits>

namespace velora::test {
namespace {

using namespace audio;

constexpr char const* kConnected = "socketWait4Connection(): Vantrel_PAL_Socket connected";
constexpr char const* kLost = "socketWrite() failed - message lost.";

class DebugPort : public testing::Test
{
protected:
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
        std::string const received(descriptor.rxData, descriptor.rxData + descriptor.rxCount);
        std::copy(bytes.begin(), bytes.end(), descriptor.txData);
        descriptor.txCount = count.value_or(bytes.size());
        EXPECT_EQ(debug->returnQveDebugBuffer(descriptor), RC_OK);
        return received;
    }

    std::string receive(std::size_t count)
    {
        std::string bytes;
        EXPECT_TRUE(eventually([&] { return (bytes += frame()).size() >= count; }));
        return bytes;
    }

    LogCapture log{common::logging::LL_INFO};
    Peer const reservation{};
    std::uint16_t const port = reservation.reservePort();
    std::optional<QveTcpDebugInterface> debug;
};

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
        frame(std::string("\0two", 4));
        EXPECT_EQ(client.read(7), std::string("one\0two", 7));
    }
    debug.reset();
    EXPECT_THAT(log.errors(), testing::IsEmpty());
}

TEST_F(DebugPort, CutsAWrittenCountToTheSendBuffer)
{
    open();
    Peer const client;
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    ASSERT_TRUE(log.waitFor(kConnected));

    std::string const full(2200, 'x');
    frame("never sent", -1);
    frame(full, INT_MAX);
    frame("end");
    EXPECT_EQ(client.read(2203), full + "end");
}

TEST_F(DebugPort, AFloodPausesReadingAndLosesNothing)
{
    constexpr char const* kGrows = "rxQueue is full --> will add 2 new buffer elements";
    constexpr int kGrowths = (DebugBufferPool::kMaxBuffers - 4) / 2;
    open();
    Peer const client;
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    std::string const flood = toBytes(numbered(8000));
    client.write(flood);
    ASSERT_TRUE(log.waitFor(kGrows, kGrowths));

    EXPECT_EQ(receive(flood.size()), flood);
    EXPECT_EQ(log.count(kGrows), kGrowths);

    // It must also end while the reading is paused.
    client.write(flood);
    receive(1);
}

TEST_F(DebugPort, AClientThatNeverReadsLosesMessagesButIsStillHeard)
{
    open(8192);
    Peer const client;
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    ASSERT_TRUE(log.waitFor(kConnected));
    ASSERT_TRUE(eventually([this] {
        frame("", INT_MAX);
        return log.count(kLost) > 0;
    }));

    HeapProbe const probe;
    for (int n = 0; n < 100; ++n)
        frame("", INT_MAX);
    EXPECT_EQ(probe.allocations(), 0);
    client.write("?");
    EXPECT_EQ(receive(1), "?");
}

TEST_F(DebugPort, LendsOneDescriptorAtATime)
{
    open();
    tqveDebug descriptor{};
    EXPECT_EQ(debug->returnQveDebugBuffer(descriptor), RC_ERROR);
    ASSERT_EQ(debug->prepareQveDebugBuffer(descriptor), RC_OK);
    EXPECT_EQ(debug->prepareQveDebugBuffer(descriptor), RC_ERROR);
    ++descriptor.txData;
    EXPECT_EQ(debug->returnQveDebugBuffer(descriptor), RC_ERROR);

    ResultCode rc = RC_OK;
    EXPECT_EQ(QveTcpDebugInterface("second", port, 160, 2, rc).prepareQveDebugBuffer(descriptor), RC_ERROR);
    EXPECT_EQ(rc, RC_ERROR);
    debug.reset();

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
        debug.reset();
        clients.join();
        EXPECT_EQ(log.count("run() finished"), 2);
    }
}

} // namespace
} // namespace velora::test
