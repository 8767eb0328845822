// TCP server sockets. Every call returns 0 or the system's error number, and any thread may make it. No socket is
// passed on to programs that the host starts.
#pragma once

#include <cstdint>

/// A number that is never used for a second socket, so a copy is safe to use while, or after, another thread closes
/// the socket: the call then fails. Only the variable that holds a handle needs the caller's lock.
using Vantrel_PAL_Socket = std::uint64_t;

constexpr Vantrel_PAL_Socket VANTREL_PAL_NO_SOCKET = 0;

extern "C" {

/// Each user of the sockets calls one first and the other last.
int Vantrel_PAL_SocketInitImplementation();
int Vantrel_PAL_SocketDeInitImplementation();

/// Listens on 127.0.0.1, or on the numeric IPv4 or IPv6 address in the environment setting ZQ_SERVER_ADDRESS.
int Vantrel_PAL_SocketCreateServer(Vantrel_PAL_Socket* server, std::uint16_t port);

/// Waits for a client. `connection` is written only on success.
int Vantrel_PAL_SocketAcceptConnection(Vantrel_PAL_Socket server, Vantrel_PAL_Socket* connection);

/// Waits for at least one byte. Success with a count of 0 means that the connection has ended.
int Vantrel_PAL_SocketRead(Vantrel_PAL_Socket connection, void* buffer, int size, int* received);

/// Waits until every byte is sent; after a failure `sent` tells how many were. Never raises SIGPIPE.
int Vantrel_PAL_SocketWrite(Vantrel_PAL_Socket connection, void const* data, int size, int* sent);

/// Ends the calls that are waiting on the socket and sets the handle to VANTREL_PAL_NO_SOCKET.
int Vantrel_PAL_SocketClose(Vantrel_PAL_Socket* handle);
}
