#include "platform/core/SocketTable.h"

#include "platform/core/Memory.h"

#include <cerrno>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace velora::platform {

struct sSocket
{
    Vantrel_PAL_Socket const handle;
    int const descriptor;
    int holders; ///< the table, until the socket is retired, and every use
    sSocket* next;
};

namespace {

// None of these has a destructor, so sockets can still be closed while the process exits.
pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
sSocket* gSockets = nullptr;
Vantrel_PAL_Socket gLastHandle = VANTREL_PAL_NO_SOCKET;

class TableLock
{
public:
    TableLock() { pthread_mutex_lock(&gMutex); }
    ~TableLock() { pthread_mutex_unlock(&gMutex); }
    TableLock(TableLock const&) = delete;
    TableLock& operator=(TableLock const&) = delete;
};

/// The link that holds the handle's socket, or the empty one at the end of the list.
sSocket*& linkOf(Vantrel_PAL_Socket handle)
{
    sSocket** link = &gSockets;
    while (*link != nullptr && (*link)->handle != handle)
        link = &(*link)->next;
    return *link;
}

} // namespace

int addSocket(int descriptor, Vantrel_PAL_Socket* handle)
{
    void* const block = internVantrel_PAL_malloc(sizeof(sSocket));
    if (block == nullptr) {
        close(descriptor);
        return ENOMEM;
    }
    TableLock const lock;
    *handle = ++gLastHandle;
    gSockets = new (block) sSocket{gLastHandle, descriptor, 1, gSockets};
    return 0;
}

SocketUse::SocketUse(Vantrel_PAL_Socket handle)
{
    TableLock const lock;
    socket_ = linkOf(handle);
    if (socket_ != nullptr)
        ++socket_->holders;
}

SocketUse::~SocketUse()
{
    TableLock const lock;
    if (socket_ != nullptr && --socket_->holders == 0) {
        close(socket_->descriptor);
        internVantrel_PAL_free(socket_);
    }
}

int SocketUse::descriptor() const
{
    return socket_->descriptor;
}

void SocketUse::retire()
{
    TableLock const lock;
    if (sSocket*& link = linkOf(socket_->handle); link != nullptr) {
        link = socket_->next;
        --socket_->holders;
    }
}

} // namespace velora::platform
