/*
 * Lends the audio thread one transmit buffer per frame, with a received one when there is any, and
 * gives the two network threads their socket calls. The constructor opens the server socket before
 * it starts the threads, so they find it ready. `prepareQveDebugBuffer` opens a loan and
 * `returnQveDebugBuffer` closes it, which passes the buffers back to the threads. A session lasts
 * while `connectionSocket_` is set: accepting a client sets it, and a close or a failed write ends
 * it. Calls that wait on the network work on a copy of the handle and look at the shared one again
 * afterwards.
 */
#include "audio/enhancement/QveTcpDebugInterface.h"

#include "common/MakeUnique.h"
#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

#include <limits>

namespace velora::audio {

using common::ScopedLock;
using common::logging::kTraceLifetime;
using common::logging::LogScopeBlock;

namespace {

/// Room for the frame of every channel, each with a header, and for a header of the whole message.
int txBufferSize(int frameShift, int channels)
{
    constexpr int kHeaderSize = 40;
    // With 160 two-byte samples and 3 channels this is 3 * (320 + 40) + 40 = 1120 bytes.
    return channels * (frameShift * static_cast<int>(sizeof(short)) + kHeaderSize) + kHeaderSize;
}

} // namespace

QveTcpDebugInterface::QveTcpDebugInterface(char const* name, int port, int frameShift, int channels, ResultCode& rc)
    : logModule_("velora.audio.QveTcpDebugInterface", name)
{
    ScopedLock const lock(mutex_);
    // The threads start only if listening worked. After a failure either thread may be missing,
    // which is why `stopThreads_` tests each pointer.
    valid_ = listen_(port) == RC_OK && startThreads_(name, txBufferSize(frameShift, channels)) == RC_OK;
    reportFailure(rc, toResult(valid_));
}

QveTcpDebugInterface::~QveTcpDebugInterface()
{
    LogScopeBlock const trace(logModule_, "Destructor", kTraceLifetime);
    ScopedLock const lock(mutex_);
    stopThreads_();
    // Comes after `stopThreads_`, which still needs the socket layer to close the sockets, and is
    // skipped if that layer never started.
    if (socketsInitialized_)
        Vantrel_PAL_SocketDeInitImplementation();
}

ResultCode QveTcpDebugInterface::listen_(int port)
{
    socketsInitialized_ = Vantrel_PAL_SocketInitImplementation() == 0;
    if (!socketsInitialized_)
        return LOG_FAILURE(logModule_, "Vantrel_PAL_SocketInitImplementation() failed");

    ScopedLock const lock(socketMutex_);
    // The range is checked before the cast, which would turn port 65536 into 0.
    if (port < 0 || port > std::numeric_limits<std::uint16_t>::max() ||
        Vantrel_PAL_SocketCreateServer(&serverSocket_, static_cast<std::uint16_t>(port)) != 0)
        return LOG_FAILURE(logModule_, "Vantrel_PAL_SocketCreateServer() failed");
    return RC_OK;
}

ResultCode QveTcpDebugInterface::startThreads_(char const* name, int txBufferSize)
{
    rxThread_ = common::makeUnique<TcpRxThread>(name, *this);
    if (!rxThread_ || rxThread_->launch() != RC_OK)
        return LOG_FAILURE(logModule_, "rxThread failed");
    txThread_ = common::makeUnique<TcpTxThread>(name, txBufferSize, *this);
    if (!txThread_ || txThread_->launch() != RC_OK)
        return LOG_FAILURE(logModule_, "txThread failed");
    return RC_OK;
}

void QveTcpDebugInterface::stopThreads_()
{
    auto const complainIfLent = [this](DebugBuffer const* buffer, char const* direction) {
        if (buffer != nullptr)
            LOG_ERROR(logModule_,
                      "Des(): there is still an %s buffer on tour, doing emergency cleanup. Check Code this should NOT "
                      "happen!.",
                      direction);
    };
    complainIfLent(lentRxBuffer_, "rx");
    complainIfLent(lentTxBuffer_, "tx");
    // Has to happen while both threads still exist, as they take the buffers back. A count of 0
    // empties the transmit buffer. Testing that buffer alone is enough, because a receive buffer
    // is lent only after it.
    if (lentTxBuffer_ != nullptr)
        endLoans_(0);

    if (rxThread_)
        rxThread_->prepareShutdown();
    if (txThread_)
        txThread_->prepareShutdown();
    // Closing the sockets comes before the threads are destroyed, since a thread may still be
    // waiting in a socket call that only this ends.
    closeSockets_();
    rxThread_.reset();
    txThread_.reset();
}

// Lending

ResultCode QveTcpDebugInterface::prepareQveDebugBuffer(tqveDebug& descriptor)
{
    ScopedLock const lock(mutex_);
    if (checkValid_() != RC_OK)
        return RC_ERROR;
    if (lentTxBuffer_ != nullptr)
        return LOG_FAILURE(logModule_, "prepareQveDebugBuffer(): last buffer wasn't returned");

    // Clears what the last frame left, so that without a received buffer the receive fields stay
    // empty.
    descriptor = {};
    // The transmit buffer goes first: if this fails, no received buffer has been taken from its
    // queue.
    if (ResultCode const rc = txThread_->getEmptyBuffer(lentTxBuffer_); rc != RC_OK)
        return rc;
    descriptor.txData = lentTxBuffer_->writableData();
    descriptor.txSize = lentTxBuffer_->count();

    // If this fails, the transmit buffer is still out, so the descriptor has to be returned all
    // the same; otherwise the next prepare is refused.
    ResultCode const rc = rxThread_->getFilledBuffer(lentRxBuffer_);
    if (lentRxBuffer_ != nullptr) {
        descriptor.rxData = lentRxBuffer_->data();
        descriptor.rxSize = descriptor.rxCount = lentRxBuffer_->count();
    }
    return rc;
}

ResultCode QveTcpDebugInterface::returnQveDebugBuffer(tqveDebug const& descriptor)
{
    ScopedLock const lock(mutex_);
    if (checkValid_() != RC_OK)
        return RC_ERROR;
    if (lentTxBuffer_ == nullptr)
        return LOG_FAILURE(logModule_, "returnQveDebugBuffer(): no buffer was borrowed");
    // The receive pointer is compared only if a buffer was lent for it. A mismatch leaves the loan
    // open, so the right descriptor can still be returned.
    if ((lentRxBuffer_ != nullptr && descriptor.rxData != lentRxBuffer_->data()) ||
        descriptor.txData != lentTxBuffer_->data())
        return LOG_FAILURE(logModule_, "returnQveDebugBuffer(): invalid param");

    // `cut` clamps the count, so a value beyond the buffer's size keeps just what the buffer
    // holds.
    endLoans_(descriptor.txCount);
    return RC_OK;
}

ResultCode QveTcpDebugInterface::checkValid_() const
{
    return valid_ ? RC_OK : LOG_FAILURE(logModule_, "instance is invalid");
}

void QveTcpDebugInterface::endLoans_(int txCount)
{
    // The cut must come first, because the buffer belongs to the transmit thread once it is
    // returned. Each exchange clears the member, which lets the next prepare through; the receive
    // pointer may be null here.
    DebugBufferPool::cut(*lentTxBuffer_, txCount);
    txThread_->returnBuffer(std::exchange(lentTxBuffer_, nullptr));
    rxThread_->returnBuffer(std::exchange(lentRxBuffer_, nullptr));
}

// Sockets

ResultCode QveTcpDebugInterface::socketWait4Connection()
{
    LogScopeBlock const trace(logModule_, "socketWait4Connection()", kTraceLifetime);
    bool connected = false;
    Vantrel_PAL_Socket server = VANTREL_PAL_NO_SOCKET;
    {
        ScopedLock const lock(socketMutex_);
        connected = connectionSocket_ != VANTREL_PAL_NO_SOCKET;
        server = serverSocket_;
    }
    if (connected) {
        LOG_INFO(logModule_, "socketWait4Connection(): already connected, using present connection handle.");
        return RC_OK;
    }

    Vantrel_PAL_Socket client = VANTREL_PAL_NO_SOCKET;
    // Waits without the lock, so that `connection` and `close_` can go on meanwhile.
    int const error = Vantrel_PAL_SocketAcceptConnection(server, &client);
    bool listening = false;
    {
        ScopedLock const lock(socketMutex_);
        // The server socket is read again because it may have been closed during the wait.
        listening = serverSocket_ != VANTREL_PAL_NO_SOCKET;
        if (listening && error == 0)
            connectionSocket_ = client;
    }
    if (!listening) {
        // The destructor has closed what it knew of; a client that just got in is ours to close.
        if (error == 0)
            Vantrel_PAL_SocketClose(&client);
        return RC_ERROR;
    }
    if (error != 0)
        return LOG_FAILURE(logModule_, "socketWait4Connection(): Vantrel_PAL_SocketAcceptConnection() failed");
    LOG_INFO(logModule_, "socketWait4Connection(): Vantrel_PAL_Socket connected");
    return RC_OK;
}

ResultCode QveTcpDebugInterface::socketRead(void* buffer, int length, int* received)
{
    Vantrel_PAL_Socket const client = connection();
    if (client == VANTREL_PAL_NO_SOCKET)
        return RC_ERROR;
    int const error = Vantrel_PAL_SocketRead(client, buffer, length, received);

    // A call that we ended ourselves, by closing the socket, is not worth an error.
    if (error != 0 && connection() == client)
        LOG_ERROR(logModule_, "socketRead(): Vantrel_PAL_SocketRead() failed. (error %d)", error);
    return toResult(error == 0);
}

ResultCode QveTcpDebugInterface::socketWrite(Vantrel_PAL_Socket client, void const* data, int length, int* sent)
{
    if (client == VANTREL_PAL_NO_SOCKET)
        return RC_ERROR;
    int const error = Vantrel_PAL_SocketWrite(client, data, length, sent);

    // Until the receive side comes to the end of what the client left unread, it cannot tell that the client has
    // gone; ending the session here frees the port at once, and the rest of that session is dropped unseen.
    if (error != 0 && endSession_(client))
        LOG_ERROR(logModule_, "socketWrite(): Vantrel_PAL_SocketWrite() failed. (error %d)", error);
    return toResult(error == 0);
}

ResultCode QveTcpDebugInterface::socketCloseConnection()
{
    LogScopeBlock const trace(logModule_, "socketCloseConnection()", kTraceLifetime);
    if (close_(&connectionSocket_) != 0)
        return LOG_FAILURE(logModule_, "socketCloseConnection(): Vantrel_PAL_SocketClose() failed");
    return RC_OK;
}

bool QveTcpDebugInterface::endSession_(Vantrel_PAL_Socket client)
{
    ScopedLock const lock(socketMutex_);
    // A late error from an earlier client must not close the session of its successor.
    // `socketWrite` has already turned away VANTREL_PAL_NO_SOCKET, which would match whenever
    // nobody is connected.
    if (client != connectionSocket_)
        return false;
    Vantrel_PAL_SocketClose(&connectionSocket_);
    return true;
}

void QveTcpDebugInterface::closeSockets_()
{
    for (Vantrel_PAL_Socket* socket : {&connectionSocket_, &serverSocket_}) {
        if (close_(socket) != 0)
            LOG_ERROR(logModule_, "Vantrel_PAL_SocketClose() failed");
    }
}

int QveTcpDebugInterface::close_(Vantrel_PAL_Socket* socket)
{
    ScopedLock const lock(socketMutex_);
    // A socket that is closed already counts as success, so closing a session that a failed write
    // has ended reports no error. Test and close share one lock, so two threads cannot both close
    // the same handle. The result goes back to the caller, which logs it after the lock is
    // released.
    return *socket != VANTREL_PAL_NO_SOCKET ? Vantrel_PAL_SocketClose(socket) : 0;
}

Vantrel_PAL_Socket QveTcpDebugInterface::connection()
{
    ScopedLock const lock(socketMutex_);
    return connectionSocket_;
}

} // namespace velora::audio
