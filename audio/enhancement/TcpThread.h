#pragma once

#include "audio/enhancement/DebugBufferPool.h"
#include "common/logging/LogModule.h"
#include "common/threads/Mutex.h"
#include "common/threads/Semaphore.h"
#include "common/threads/Thread.h"

namespace velora::audio {

class QveTcpDebugInterface;

/// What the two threads of the debug port share: a pool, of which the engine borrows one buffer at a time, and the way
/// to end. The audio thread takes the mutex every frame, so it is never held across a call that waits for the network,
/// nor while logging.
class TcpThread : private common::Thread
{
public:
    /// Fills the pool and starts the thread.
    ResultCode launch();

    /// A thread that is inside a socket call ends once the owner has closed that socket.
    void prepareShutdown();

protected:
    struct sRole
    {
        char const* logName;
        int initialBuffers;
        char const* poolTitle; ///< in the warning that the pool grows
        char const* lender;    ///< the operation that lends a buffer
    };

    TcpThread(sRole const& role, char const* name, int bufferSize, QveTcpDebugInterface& owner);

    /// The thread's work, entered and left without the mutex.
    virtual void serve_() ZQ_EXCLUDES(mutex_) = 0;

    bool shuttingDown_() ZQ_EXCLUDES(mutex_);

    /// Joins the thread; for the destructor of the subclass.
    void finish_();

    /// Whether the pool has a free buffer, after growing it if need be. The mutex is given up to say that it grows.
    bool provideFreeBuffer_() ZQ_REQUIRES(mutex_);

    ResultCode checkNothingLent_() const ZQ_REQUIRES(mutex_);
    ResultCode endLoan_(DebugBuffer const* buffer) ZQ_REQUIRES(mutex_);

    common::logging::LogModule const logModule_;
    QveTcpDebugInterface& owner_;
    common::Mutex mutex_;
    common::Semaphore wakeUp_;
    bool shutdown_ ZQ_GUARDED_BY(mutex_) = false;
    DebugBufferPool pool_ ZQ_GUARDED_BY(mutex_);
    DebugBuffer* bufferOnTour_ ZQ_GUARDED_BY(mutex_) = nullptr;

private:
    void run() final;

    sRole const role_;
};

} // namespace velora::audio
