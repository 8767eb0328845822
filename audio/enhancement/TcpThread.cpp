/*
 * Holds the life cycle and the lending rules that the receiving and the sending thread have in
 * common. launch() fills the pool and starts the thread, run() stays in the subclass's serve_()
 * until that returns, and finish_() joins. bufferOnTour_ records the single buffer that the engine
 * holds: checkNothingLent_() guards a new loan and endLoan_() closes it.
 */
#include "audio/enhancement/TcpThread.h"

#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedLock;
using common::unlocked;

TcpThread::TcpThread(sRole const& role, char const* name, int bufferSize, QveTcpDebugInterface& owner)
    : Thread(name), logModule_(role.logName, name), owner_(owner), pool_(bufferSize), role_(role)
{}

ResultCode TcpThread::launch()
{
    ScopedLock const lock(mutex_);
    return pool_.grow(role_.initialBuffers) == RC_OK ? start() : RC_ERROR;
}

void TcpThread::prepareShutdown()
{
    ScopedLock const lock(mutex_);
    // The flag is set before the signal, so a thread woken by it finds the reason.
    shutdown_ = true;
    wakeUp_.signal();
}

void TcpThread::run()
{
    LOG_INFO(logModule_, "run() started");
    serve_();
    if (shuttingDown_())
        LOG_INFO(logModule_, "shutting down thread...");
    LOG_INFO(logModule_, "run() finished");
}

bool TcpThread::shuttingDown_()
{
    ScopedLock const lock(mutex_);
    return shutdown_;
}

void TcpThread::finish_()
{
    {
        ScopedLock const lock(mutex_);
        if (!shutdown_ && isStarted()) {
            LOG_ERROR(
                logModule_,
                "Des(): call prepareShutdown() before destroying this object. Check Code this should NOT happen!.");
            prepareShutdown();
        }
        if (bufferOnTour_ != nullptr)
            LOG_ERROR(
                logModule_,
                "Des(): there is still a buffer on tour, doing emergency cleanup. Check Code this should NOT happen!.");
    }
    // Outside the block above, because the thread needs mutex_ to read shutdown_ and could not
    // finish while it is held here.
    join();
}

bool TcpThread::provideFreeBuffer_()
{
    if (!pool_.hasFree() && pool_.canGrow()) {
        pool_.grow(DebugBufferPool::kGrowth);
        // Only the side that fills buffers takes free ones, and that is the caller: what it added stays free.
        unlocked(mutex_, [this] {
            LOG_WARNING(logModule_, "%s is full --> will add %d new buffer elements", role_.poolTitle,
                        DebugBufferPool::kGrowth);
        });
    }
    // The pool is asked again instead of using the result of grow(), so a growth that added
    // nothing ends as false.
    return pool_.hasFree();
}

ResultCode TcpThread::checkNothingLent_() const
{
    if (bufferOnTour_ == nullptr)
        return RC_OK;
    return LOG_FAILURE(logModule_,
                       "%s(): param check failed. Return the buffer by calling returnBuffer, before getting a new one.",
                       role_.lender);
}

ResultCode TcpThread::endLoan_(DebugBuffer const* buffer)
{
    // With nothing lent bufferOnTour_ is null, so returning the same buffer twice fails the second
    // time. A null buffer would match, which is why both returnBuffer() methods deal with null
    // first.
    if (buffer != bufferOnTour_)
        return LOG_FAILURE(logModule_, "returnBuffer(): param check failed. Only buffers drawn by %s can be returned.",
                           role_.lender);
    bufferOnTour_ = nullptr;
    return RC_OK;
}

} // namespace velora::audio
