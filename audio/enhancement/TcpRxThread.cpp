/*
 * Receives what the debug client sends on a thread of its own and passes it to the engine through
 * the pool. serve_() accepts a connection and calls receive_() until the session ends; each read
 * goes through store_() into a free buffer, which joins the filled ones. The engine draws it with
 * getFilledBuffer() and hands it back with returnBuffer(). Both sides meet under mutex_: a
 * receiver without a free buffer sets paused_ and sleeps on wakeUp_, and resume_() wakes it.
 */
#include "audio/enhancement/TcpRxThread.h"

#include "audio/enhancement/QveTcpDebugInterface.h"
#include "common/logging/Log.h"

#include <algorithm>

namespace velora::audio {

using common::ScopedLock;
using common::unlocked;

namespace {

constexpr int kInitialBuffers = 4;

} // namespace

TcpRxThread::TcpRxThread(char const* name, QveTcpDebugInterface& owner)
    : TcpThread({"velora.audio.TcpRxThread", kInitialBuffers, "rxWorkerThread(): rxQueue", "getFilledBuffer"}, name,
                kBufferSize, owner)
{}

ResultCode TcpRxThread::getFilledBuffer(DebugBuffer*& buffer)
{
    Vantrel_PAL_Socket const client = owner_.connection();
    ScopedLock const lock(mutex_);
    // A session that has ended takes along what its client sent and the engine has not seen yet.
    if (pool_.dropFilledOfOthers(client))
        resume_();
    if (!pool_.hasFilled())
        return RC_OK;
    // Checked only once something is waiting: a caller that still holds a buffer gets RC_OK while
    // the queue is empty, and RC_ERROR as soon as it is not.
    if (checkNothingLent_() != RC_OK)
        return RC_ERROR;
    buffer = bufferOnTour_ = pool_.takeFilled();
    return RC_OK;
}

ResultCode TcpRxThread::returnBuffer(DebugBuffer* buffer)
{
    ScopedLock const lock(mutex_);
    if (buffer == nullptr)
        return RC_OK;
    if (endLoan_(buffer) != RC_OK)
        return RC_ERROR;
    pool_.putFree(buffer);
    resume_();
    return RC_OK;
}

void TcpRxThread::resume_()
{
    // Clearing paused_ with the test gives one signal for each pause. Two buffers returned before
    // the receiver has run again would otherwise leave a surplus count in the semaphore.
    if (std::exchange(paused_, false))
        wakeUp_.signal();
}

void TcpRxThread::serve_()
{
    while (!shuttingDown_()) {
        ResultCode const accepted = owner_.socketWait4Connection();
        // Asked before the result is looked at, so that a wait ended by shutdown is not logged as
        // a failure.
        if (shuttingDown_())
            return;
        if (accepted != RC_OK) {
            LOG_ERROR(logModule_, "rxWorkerThread(): socketWait4Connection(): failed -> terminating rx thread, QVE "
                                  "debug interface non functional now.");
            return;
        }

        while (receive_()) {
        }
        if (shuttingDown_())
            return;
        owner_.socketCloseConnection();
    }
}

bool TcpRxThread::receive_()
{
    std::array<signed char, kBufferSize> bytes{};
    int count = 0;
    // Taken before the read blocks, so the bytes are marked with the session in which the read
    // began, even if the send side ends it meanwhile.
    Vantrel_PAL_Socket const client = owner_.connection();
    ResultCode const rc = owner_.socketRead(bytes.data(), kBufferSize, &count);
    if (shuttingDown_())
        return false;
    if (rc != RC_OK || count < 1) {
        reportEnd_(rc, count);
        return false;
    }
    return store_(bytes.data(), count, client);
}

void TcpRxThread::reportEnd_(ResultCode rc, int count) const
{
    // The send side ends a session whose client it cannot reach, and says so; the read that this ends says nothing.
    if (owner_.connection() == VANTREL_PAL_NO_SOCKET)
        return;
    if (rc != RC_OK)
        LOG_ERROR(logModule_, "rxWorkerThread(): socketRead() failed -> terminating current connection");
    else
        LOG_INFO(logModule_,
                 "rxWorkerThread(): socketRead() returned no data (receivedCount:%i) -> terminating current connection",
                 count);
}

bool TcpRxThread::store_(signed char const* bytes, int count, Vantrel_PAL_Socket client)
{
    ScopedLock const lock(mutex_);
    DebugBuffer* const buffer = awaitFreeBuffer_(client);
    if (buffer == nullptr)
        return false;
    // The read was limited to kBufferSize, so count is 1 to 128 here. A message of 300 bytes takes
    // at least three buffers, for example 128, 128 and 44.
    std::copy_n(bytes, count, buffer->resizeForOverwrite(count));
    pool_.putFilled(buffer);
    return true;
}

DebugBuffer* TcpRxThread::awaitFreeBuffer_(Vantrel_PAL_Socket client)
{
    while (!shutdown_ && !provideFreeBuffer_()) {
        // Set while the mutex is still held. A buffer returned between the unlocking and the wait
        // therefore finds the flag and signals, and the semaphore keeps that signal. The loop
        // tests again because shutdown signals too.
        paused_ = true;
        unlocked(mutex_, [this] { return wakeUp_.wait(); });
    }
    return shutdown_ ? nullptr : pool_.takeFree(client);
}

} // namespace velora::audio
