#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <string>
#include <unistd.h>

namespace velora::test {

constexpr char const* kLoopback = "127.0.0.1";

/// The other side of a TCP connection.
class Peer
{
public:
    ~Peer() { close(descriptor_); }

    bool connectTo(char const* host, std::uint16_t port) const
    {
        sockaddr_in address = addressOf_(host, port);
        return connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    /// A free port. While this socket holds it without listening, the system gives it to no other test.
    std::uint16_t reservePort() const
    {
        int const reuse = 1;
        sockaddr_in address = addressOf_("0.0.0.0", 0);
        socklen_t size = sizeof address;
        EXPECT_EQ(setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse), 0);
        EXPECT_EQ(bind(descriptor_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        return ntohs(address.sin_port);
    }

    void write(std::string const& bytes) const
    {
        EXPECT_EQ(send(descriptor_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }

    std::string readToEnd() const
    {
        std::string bytes;
        char block[4096];
        for (ssize_t count = 0; (count = recv(descriptor_, block, sizeof block, 0)) > 0;)
            bytes.append(block, count);
        return bytes;
    }

    /// Waits for `count` bytes; fewer when the connection ends first.
    std::string read(std::size_t count) const
    {
        std::string bytes(count, '\0');
        bytes.resize(std::max<ssize_t>(recv(descriptor_, bytes.data(), count, MSG_WAITALL), 0));
        return bytes;
    }

private:
    static sockaddr_in addressOf_(char const* host, std::uint16_t port)
    {
        return {AF_INET, htons(port), {inet_addr(host)}, {}};
    }

    int const descriptor_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

} // namespace velora::test
