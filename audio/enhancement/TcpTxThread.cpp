#include "audio/enhancement/TcpTxThread.h"

#include "audio/enhancement/QveTcpDebugInterface.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedLock;
using common::unlocked;

namespace {

constexpr int kInitialBuffers = 8;

} // namespace

TcpTxThread::TcpTxThread(char const* name, int bufferSize, QveTcpDebugInterface& owner)
    : TcpThread({"velora.audio.TcpTxThread", kInitialBuffers, "QVE_Debug_Interface: txQueue", "getEmptyBuffer"}, name,
                bufferSize, owner)
{}

ResultCode TcpTxThread::getEmptyBuffer(DebugBuffer*& buffer)
{
    ScopedLock const lock(mutex_);
    if (checkNothingLent_() != RC_OK || !provideFreeBuffer_())
        return RC_ERROR;
    buffer = bufferOnTour_ = pool_.takeFree();
    return RC_OK;
}

ResultCode TcpTxThread::returnBuffer(DebugBuffer* buffer)
{
    ScopedLock const lock(mutex_);
    if (buffer == nullptr || endLoan_(buffer) != RC_OK)
        return RC_ERROR;

    // The last buffer is never queued, so the engine keeps getting one, and with it what the client sends.
    bool const isLast = !pool_.hasFree() && !pool_.canGrow();
    if (!buffer->isEmpty() && !isLast) {
        pool_.putFilled(buffer);
        wakeUp_.signal();
        return RC_OK;
    }
    if (!buffer->isEmpty())
        warnOfLoss_();
    pool_.putFree(buffer);
    return RC_OK;
}

void TcpTxThread::serve_()
{
    while (!shutdown_) {
        unlocked(mutex_, [this] { return wakeUp_.wait(); });
        if (shutdown_)
            return;
        if (pool_.hasFilled())
            send_(pool_.takeFilled());
        else
            LOG_WARNING(logModule_, "txFilledBuffers_.isEmpty()");
    }
}

void TcpTxThread::send_(DebugBuffer* buffer)
{
    int sent = 0;
    ResultCode const rc = unlocked(mutex_, [&] { return owner_.socketWrite(buffer->data(), buffer->count(), &sent); });
    if (rc != RC_OK && !shutdown_)
        warnOfLoss_();
    if (sent != buffer->count())
        LOG_WARNING(logModule_, "socketWrite() incomplete sent %d of %d bytes - message might be corrupted.", sent,
                    buffer->count());
    pool_.putFree(buffer);
}

void TcpTxThread::warnOfLoss_() const
{
    LOG_WARNING(logModule_, "socketWrite() failed - message lost.");
}

} // namespace velora::audio
