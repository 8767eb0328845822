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
    ScopedLock const lock(mutex_);
    if (!pool_.hasFilled())
        return RC_OK;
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
    if (std::exchange(paused_, false))
        wakeUp_.signal();
    return RC_OK;
}

void TcpRxThread::serve_()
{
    while (!shutdown_) {
        ResultCode const accepted = unlocked(mutex_, [this] { return owner_.socketWait4Connection(); });
        if (shutdown_)
            return;
        if (accepted != RC_OK) {
            LOG_ERROR(logModule_, "rxWorkerThread(): socketWait4Connection(): failed -> terminating rx thread, QVE "
                                  "debug interface non functional now.");
            return;
        }

        while (receive_()) {
        }
        if (!shutdown_)
            unlocked(mutex_, [this] { return owner_.socketCloseConnection(); });
    }
}

bool TcpRxThread::receive_()
{
    std::array<signed char, kBufferSize> bytes{};
    int count = 0;
    ResultCode const rc = unlocked(mutex_, [&] { return owner_.socketRead(bytes.data(), kBufferSize, &count); });
    if (shutdown_)
        return false;
    if (rc != RC_OK) {
        LOG_ERROR(logModule_, "rxWorkerThread(): socketRead() failed -> terminating current connection");
        return false;
    }
    if (count < 1) {
        LOG_INFO(logModule_,
                 "rxWorkerThread(): socketRead() returned no data (receivedCount:%i) -> terminating current connection",
                 count);
        return false;
    }

    DebugBuffer* const buffer = awaitFreeBuffer_();
    if (buffer == nullptr)
        return false;
    std::copy_n(bytes.data(), count, buffer->resizeForOverwrite(count));
    pool_.putFilled(buffer);
    return true;
}

DebugBuffer* TcpRxThread::awaitFreeBuffer_()
{
    while (!shutdown_ && !provideFreeBuffer_()) {
        paused_ = true;
        unlocked(mutex_, [this] { return wakeUp_.wait(); });
    }
    return shutdown_ ? nullptr : pool_.takeFree();
}

} // namespace velora::audio
