#include "platform/core/Sockets.h"

#include "platform/core/SocketTable.h"
#include "platform/core/Text.h"

#include <cerrno>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace velora::platform;

namespace {

using Address = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

/// Null when the environment names something that is no address. Names are not resolved, since that may block.
Address serverAddress(std::uint16_t port)
{
    char const* const setting = Vantrel_PAL_getenv("ZQ_SERVER_ADDRESS");
    char const* const host = setting != nullptr && *setting != '\0' ? setting : "127.0.0.1";
    char service[sizeof "65535"];
    Vantrel_PAL_snprintf(service, sizeof service, "%u", port);

    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int const error = getaddrinfo(host, service, &hints, &found);
    return {error == 0 ? found : nullptr, freeaddrinfo};
}

bool listenOn(int descriptor, addrinfo const& address)
{
    // Without it, the port stays taken for a minute after a server that had a client is closed.
    int const reuse = 1;
    return setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
           bind(descriptor, address.ai_addr, address.ai_addrlen) == 0 && listen(descriptor, SOMAXCONN) == 0;
}

/// A client that is gone before it was accepted says nothing about the server.
bool mayAcceptAgain(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EPROTO || error == ENETDOWN || error == ENETUNREACH ||
           error == EHOSTDOWN || error == EHOSTUNREACH;
}

} // namespace

// POSIX sockets need no preparation.
int Vantrel_PAL_SocketInitImplementation()
{
    return 0;
}

int Vantrel_PAL_SocketDeInitImplementation()
{
    return 0;
}

int Vantrel_PAL_SocketCreateServer(Vantrel_PAL_Socket* server, std::uint16_t port)
{
    Address const address = serverAddress(port);
    if (!address)
        return EADDRNOTAVAIL;
    int const descriptor = socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return errno;
    if (!listenOn(descriptor, *address)) {
        int const error = errno;
        close(descriptor);
        return error;
    }
    return addSocket(descriptor, server);
}

int Vantrel_PAL_SocketAcceptConnection(Vantrel_PAL_Socket server, Vantrel_PAL_Socket* connection)
{
    SocketUse const use(server);
    if (!use)
        return EBADF;
    for (;;) {
        if (int const descriptor = accept4(use.descriptor(), nullptr, nullptr, SOCK_CLOEXEC); descriptor >= 0)
            return addSocket(descriptor, connection);
        if (!mayAcceptAgain(errno))
            return errno;
    }
}

int Vantrel_PAL_SocketRead(Vantrel_PAL_Socket connection, void* buffer, int size, int* received)
{
    *received = 0;
    if (size <= 0)
        return EINVAL;
    SocketUse const use(connection);
    if (!use)
        return EBADF;
    for (;;) {
        if (ssize_t const count = recv(use.descriptor(), buffer, size, 0); count >= 0) {
            *received = static_cast<int>(count);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int Vantrel_PAL_SocketWrite(Vantrel_PAL_Socket connection, void const* data, int size, int* sent)
{
    *sent = 0;
    if (size < 0)
        return EINVAL;
    SocketUse const use(connection);
    if (!use)
        return EBADF;
    while (*sent < size) {
        ssize_t const count =
            send(use.descriptor(), static_cast<char const*>(data) + *sent, size - *sent, MSG_NOSIGNAL);
        if (count >= 0)
            *sent += static_cast<int>(count);
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

int Vantrel_PAL_SocketClose(Vantrel_PAL_Socket* handle)
{
    SocketUse use(std::exchange(*handle, VANTREL_PAL_NO_SOCKET));
    if (!use)
        return EBADF;
    use.retire();

    // Unlike close(), this ends the calls that are waiting and those about to. It fails only when the peer is gone.
    shutdown(use.descriptor(), SHUT_RDWR);
    return 0;
}
