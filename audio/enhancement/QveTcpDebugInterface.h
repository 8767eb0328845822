#pragma once

#include "audio/enhancement/TcpRxThread.h"
#include "audio/enhancement/TcpTxThread.h"
#include "platform/core/Sockets.h"
#include "platform/engine/Qve.h"

#include <memory>

namespace velora::audio {

/// Carries the engine's debug channel over TCP: one client at a time, one buffer each way per frame, bytes unchanged.
///
/// Lock order: `mutex_`, then a thread's mutex or `socketMutex_`. The two threads never take `mutex_`.
class QveTcpDebugInterface
{
public:
    /// `channels` counts inputs and outputs together. After a failure the object can only be destroyed.
    QveTcpDebugInterface(char const* name, int port, int frameShift, int channels, ResultCode& rc);
    ~QveTcpDebugInterface();
    QveTcpDebugInterface(QveTcpDebugInterface const&) = delete;
    QveTcpDebugInterface& operator=(QveTcpDebugInterface const&) = delete;

    /// In turns, around each frame, on the audio thread. Neither waits for the network.
    ResultCode prepareQveDebugBuffer(tqveDebug& descriptor);
    ResultCode returnQveDebugBuffer(tqveDebug const& descriptor);

    /// For the two threads, which hold no lock meanwhile.
    ResultCode socketWait4Connection();
    ResultCode socketRead(void* buffer, int length, int* received);
    ResultCode socketCloseConnection();

    /// Writes to that client alone. A client that has gone ends its session, and a session that has ended fails.
    ResultCode socketWrite(Vantrel_PAL_Socket client, void const* data, int length, int* sent);

    /// The client's socket, none between sessions. Any thread; it waits for nothing.
    Vantrel_PAL_Socket connection();

private:
    ResultCode listen_(int port);
    ResultCode startThreads_(char const* name, int txBufferSize) ZQ_REQUIRES(mutex_);
    void stopThreads_() ZQ_REQUIRES(mutex_);
    void closeSockets_();
    ResultCode checkValid_() const ZQ_REQUIRES(mutex_);

    /// Hands both buffers back; the first `txCount` bytes are sent.
    void endLoans_(int txCount) ZQ_REQUIRES(mutex_);

    /// False when that session has ended already.
    bool endSession_(Vantrel_PAL_Socket client);

    /// Closes one of our two sockets, if it is open; the system's answer.
    int close_(Vantrel_PAL_Socket* socket);

    common::logging::LogModule const logModule_;
    bool socketsInitialized_ = false;

    /// A copy of a handle stays safe to use after the socket is closed, so no call that waits holds this lock, and,
    /// since the audio thread takes it, nothing logs meanwhile.
    common::Mutex socketMutex_;
    Vantrel_PAL_Socket serverSocket_ ZQ_GUARDED_BY(socketMutex_) = VANTREL_PAL_NO_SOCKET;
    Vantrel_PAL_Socket connectionSocket_ ZQ_GUARDED_BY(socketMutex_) = VANTREL_PAL_NO_SOCKET;

    common::Mutex mutex_;
    bool valid_ ZQ_GUARDED_BY(mutex_) = false;
    std::unique_ptr<TcpRxThread> rxThread_ ZQ_GUARDED_BY(mutex_);
    std::unique_ptr<TcpTxThread> txThread_ ZQ_GUARDED_BY(mutex_);
    DebugBuffer* lentRxBuffer_ ZQ_GUARDED_BY(mutex_) = nullptr;
    DebugBuffer* lentTxBuffer_ ZQ_GUARDED_BY(mutex_) = nullptr; ///< set while a descriptor is out
};

} // namespace velora::audio
