/*
 * Runs the socket layer against real TCP connections within this process. The fixture opens a
 * server on a reserved port, `accept` connects a `Peer` as the client and stores the layer's side
 * in `connection`, and the teardown closes both and checks that no descriptor is left over. Calls
 * that must block run in threads of their own, so that the test can close their socket meanwhile.
 */
#include "platform/core/Sockets.h"

#include "tests/support/HeapProbe.h"
#include "tests/support/Peer.h"
#include "tests/support/Wait.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace velora::test;

constexpr char const* kOtherAddress = "127.0.0.2";

/// The flags of every open descriptor.
std::map<int, int> openDescriptors()
{
    std::map<int, int> flags;
    for (int descriptor = 0; descriptor < 256; ++descriptor) {
        // `fcntl` answers -1 for a number that is not open.
        if (int const found = fcntl(descriptor, F_GETFD); found >= 0)
            flags[descriptor] = found;
    }
    return flags;
}

/// Makes the call in a thread of its own, and returns once that thread sleeps.
template <class Call>
auto blockedIn(Call call)
{
    // Shared, so that the thread and the check below both keep it alive. While it is still 0, the
    // path names no task, the line stays empty and the check goes on.
    auto const id = std::make_shared<std::atomic<pid_t>>(0);
    auto result = std::async(std::launch::async, [id, call] {
        *id = gettid();
        return call();
    });
    EXPECT_TRUE(eventually([&] {
        std::string status;
        std::getline(std::ifstream("/proc/self/task/" + std::to_string(*id) + "/stat"), status);
        // The state follows the thread's name, which stands in parentheses; S is a sleep that can
        // be interrupted, as in a blocked socket call.
        return status.find(") S ") != std::string::npos;
    }));
    return result;
}

class SocketsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An address from the environment or from an earlier test would move the server away from
        // loopback.
        unsetenv("ZQ_SERVER_ADDRESS");
        ASSERT_EQ(Vantrel_PAL_SocketInitImplementation(), 0);
        ASSERT_EQ(Vantrel_PAL_SocketCreateServer(&server, port), 0);
    }

    void TearDown() override
    {
        // A test may have closed either one already, which leaves no socket in the variable, so
        // these results are not checked.
        Vantrel_PAL_SocketClose(&connection);
        Vantrel_PAL_SocketClose(&server);
        EXPECT_EQ(Vantrel_PAL_SocketDeInitImplementation(), 0);
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
    }

    void accept(Peer const& client)
    {
        // The kernel completes a connection to a listening socket by itself, so the client can
        // connect first and the accept needs no second thread.
        ASSERT_TRUE(client.connectTo(kLoopback, port));
        ASSERT_EQ(Vantrel_PAL_SocketAcceptConnection(server, &connection), 0);
    }

    /// What one read yields; nothing when it fails.
    static std::string read(Vantrel_PAL_Socket from)
    {
        char bytes[16];
        // The layer has to store a count even when the read fails: the range below needs one from
        // 0 to 16.
        int received = -1;
        Vantrel_PAL_SocketRead(from, bytes, sizeof bytes, &received);
        return {bytes, bytes + received};
    }

    // The order matters: the port comes from the reservation, and the snapshot is taken while the
    // reservation is open, so its descriptor counts as there before.
    Peer const reservation;
    std::uint16_t const port = reservation.reservePort();
    std::map<int, int> const descriptorsBefore = openDescriptors();
    Vantrel_PAL_Socket server = VANTREL_PAL_NO_SOCKET;
    Vantrel_PAL_Socket connection = VANTREL_PAL_NO_SOCKET;
};

TEST_F(SocketsTest, CarriesBytesBothWays)
{
    Peer const client;
    accept(client);
    client.write("?");
    EXPECT_EQ(read(connection), "?");

    std::string message(1 << 20, '\0');
    // 251 does not divide any power of two, so a lost or repeated block shows: after 4096 bytes
    // the pattern is 80 steps further on.
    for (std::size_t index = 0; index < message.size(); ++index)
        message[index] = static_cast<char>(index % 251);
    // The client reads in parallel, since the write may wait for room once the socket buffers are
    // full. The reading ends when the connection is closed.
    auto arrived = std::async(std::launch::async, [&] { return client.readToEnd(); });
    int sent = 0;
    EXPECT_EQ(Vantrel_PAL_SocketWrite(connection, message.data(), static_cast<int>(message.size()), &sent), 0);
    EXPECT_EQ(sent, 1 << 20);
    EXPECT_EQ(Vantrel_PAL_SocketClose(&connection), 0);
    EXPECT_EQ(connection, VANTREL_PAL_NO_SOCKET);
    EXPECT_TRUE(arrived.get() == message);
}

TEST_F(SocketsTest, AClientThatHasGoneEndsReadsAndFailsWritesWithoutASignal)
{
    // The temporary client is gone at the end of this statement.
    accept(Peer());
    EXPECT_EQ(read(connection), "");
    int sent = 0;
    // The first writes may still succeed, until the other side's refusal has arrived. A SIGPIPE
    // would end the whole test program here.
    EXPECT_TRUE(eventually([&] { return Vantrel_PAL_SocketWrite(connection, "x", 1, &sent) == EPIPE; }));
    EXPECT_EQ(sent, 0);
}

TEST_F(SocketsTest, ClosingEndsEveryCallThatWaits)
{
    Peer const client;
    accept(client);
    // 32 MiB, more than the socket buffers take, and the client never reads, so the write has to
    // block.
    std::vector<char> const tooMuch(32 << 20);

    // Captures the handle by value, because the close below resets the variable in this thread.
    // `blockedIn` returns once the call sleeps, so the closes meet calls that are already waiting.
    auto accepting = blockedIn([handle = server] {
        Vantrel_PAL_Socket none = VANTREL_PAL_NO_SOCKET;
        return Vantrel_PAL_SocketAcceptConnection(handle, &none);
    });
    auto reading = blockedIn([handle = connection] { return read(handle); });
    auto writing = blockedIn([&tooMuch, handle = connection] {
        int sent = 0;
        return Vantrel_PAL_SocketWrite(handle, tooMuch.data(), static_cast<int>(tooMuch.size()), &sent);
    });

    EXPECT_EQ(Vantrel_PAL_SocketClose(&connection), 0);
    EXPECT_EQ(reading.get(), "");
    EXPECT_NE(writing.get(), 0);
    EXPECT_EQ(Vantrel_PAL_SocketClose(&server), 0);
    EXPECT_NE(accepting.get(), 0);
}

TEST_F(SocketsTest, ACopyOfAClosedHandleNeverReachesTheNextConnection)
{
    // Repeated because the read may start before or after the close, and both must end with
    // nothing.
    for (int round = 0; round < 50; ++round) {
        Peer const first;
        Peer const second;
        accept(first);
        Vantrel_PAL_Socket copy = connection;
        auto racing = std::async(std::launch::async, [copy] { return read(copy); });
        ASSERT_EQ(Vantrel_PAL_SocketClose(&connection), 0);

        // The system may give the new connection the descriptor number that was just freed; the
        // old copy must not lead to it.
        accept(second);
        second.write("2");
        EXPECT_EQ(racing.get(), "");
        EXPECT_EQ(read(copy), "");
        // Closing through the old copy must fail and leave the new connection open, as the read
        // after it shows.
        EXPECT_EQ(Vantrel_PAL_SocketClose(&copy), EBADF);
        EXPECT_EQ(read(connection), "2");
        ASSERT_EQ(Vantrel_PAL_SocketClose(&connection), 0);
    }
}

TEST_F(SocketsTest, ListensOnLoopbackUnlessTheEnvironmentNamesAnAddress)
{
    EXPECT_FALSE(Peer().connectTo(kOtherAddress, port));
    ASSERT_EQ(Vantrel_PAL_SocketClose(&server), 0);

    setenv("ZQ_SERVER_ADDRESS", "no address", 1);
    // Text that is no address is an error; the server does not fall back to loopback.
    EXPECT_NE(Vantrel_PAL_SocketCreateServer(&server, port), 0);

    setenv("ZQ_SERVER_ADDRESS", kOtherAddress, 1);
    ASSERT_EQ(Vantrel_PAL_SocketCreateServer(&server, port), 0);
    EXPECT_TRUE(Peer().connectTo(kOtherAddress, port));
    EXPECT_FALSE(Peer().connectTo(kLoopback, port));
}

TEST_F(SocketsTest, APortIsTakenUntilItsServerIsClosedAndNoLonger)
{
    Peer const client;
    accept(client);
    Vantrel_PAL_Socket second = VANTREL_PAL_NO_SOCKET;
    EXPECT_EQ(Vantrel_PAL_SocketCreateServer(&second, port), EADDRINUSE);
    EXPECT_EQ(second, VANTREL_PAL_NO_SOCKET);

    // The server's side closes first while the client is still there, so the kernel keeps the
    // connection on this port for a while. A new server must be able to take the port all the
    // same.
    ASSERT_EQ(Vantrel_PAL_SocketClose(&connection), 0);
    ASSERT_EQ(Vantrel_PAL_SocketClose(&server), 0);
    EXPECT_EQ(Vantrel_PAL_SocketCreateServer(&server, port), 0);
}

TEST_F(SocketsTest, NoSocketIsPassedOnToOtherPrograms)
{
    accept(Peer());
    std::vector<int> flagsOfOurs;
    for (auto const& [descriptor, flags] : openDescriptors()) {
        if (descriptorsBefore.count(descriptor) == 0)
            flagsOfOurs.push_back(flags);
    }
    // Exactly two are new, the server and the connection, and both close when another program is
    // executed.
    EXPECT_EQ(flagsOfOurs, (std::vector{FD_CLOEXEC, FD_CLOEXEC}));
}

TEST_F(SocketsTest, WithoutMemoryAClientIsTurnedAway)
{
    Peer const client;
    // The client connects before the heap is made to fail, so that the failure strikes the accept.
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    HeapProbe heap;
    heap.failAllocation(1);
    EXPECT_EQ(Vantrel_PAL_SocketAcceptConnection(server, &connection), ENOMEM);
    // Ends only because the layer has closed the connection it could not keep; otherwise the
    // client would go on waiting.
    EXPECT_EQ(client.readToEnd(), "");
}

} // namespace
