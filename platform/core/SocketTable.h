// Private to the platform layer: which descriptor a socket handle stands for.
#pragma once

#include "platform/core/Sockets.h"

namespace velora::platform {

struct sSocket;

/// Takes the descriptor over and gives it a handle. Without memory it is closed and `handle` is left alone.
int addSocket(int descriptor, Vantrel_PAL_Socket* handle);

/// Keeps a socket's descriptor open during one call, so that the system cannot give its number to another file.
class SocketUse
{
public:
    explicit SocketUse(Vantrel_PAL_Socket handle);
    ~SocketUse();
    SocketUse(SocketUse const&) = delete;
    SocketUse& operator=(SocketUse const&) = delete;

    /// False when the handle stands for no socket; nothing else may then be called.
    explicit operator bool() const { return socket_ != nullptr; }
    int descriptor() const;

    /// The handle stands for nothing from now on, and the last use closes the descriptor.
    void retire();

private:
    sSocket* socket_ = nullptr;
};

} // namespace velora::platform
