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
    // What the engine writes in a frame answers the client of that frame, and no later one.
    Vantrel_PAL_Socket const client = owner_.connection();
    ScopedLock const lock(mutex_);
    if (checkNothingLent_() != RC_OK || !provideFreeBuffer_())
        return RC_ERROR;
    buffer = bufferOnTour_ = pool_.takeFree(client);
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

    // A client that stays and never reads would have this logged every frame, from the audio thread; once for each
    // session tells as much.
    Vantrel_PAL_Socket const client = pool_.clientOf(*buffer);
    bool const firstLoss = !buffer->isEmpty() && std::exchange(lossReportedFor_, client) != client;
    pool_.putFree(buffer);
    if (firstLoss)
        unlocked(mutex_, [this] { warnOfLoss_(); });
    return RC_OK;
}

void TcpTxThread::serve_()
{
    Vantrel_PAL_Socket client = VANTREL_PAL_NO_SOCKET;
    while (DebugBuffer* const buffer = awaitFilledBuffer_(client)) {
        send_(*buffer, client);
        ScopedLock const lock(mutex_);
        pool_.putFree(buffer);
    }
}

DebugBuffer* TcpTxThread::awaitFilledBuffer_(Vantrel_PAL_Socket& client)
{
    for (;;) {
        wakeUp_.wait();
        {
            ScopedLock const lock(mutex_);
            if (shutdown_)
                return nullptr;
            if (DebugBuffer* const buffer = pool_.takeFilled()) {
                client = pool_.clientOf(*buffer);
                return buffer;
            }
        }
        LOG_WARNING(logModule_, "txFilledBuffers_.isEmpty()");
    }
}

void TcpTxThread::send_(DebugBuffer const& buffer, Vantrel_PAL_Socket client) const
{
    if (client != VANTREL_PAL_NO_SOCKET) {
        // Writing to a client that has gone ends its session, which is reported once; a message for a session that is
        // over fails without a word.
        int sent = 0;
        static_cast<void>(owner_.socketWrite(client, buffer.data(), buffer.count(), &sent));
        return;
    }
    // Nobody was connected when the engine wrote it.
    warnOfLoss_();
    LOG_WARNING(logModule_, "socketWrite() incomplete sent %d of %d bytes - message might be corrupted.", 0,
                buffer.count());
}

void TcpTxThread::warnOfLoss_() const
{
    LOG_WARNING(logModule_, "socketWrite() failed - message lost.");
}

} // namespace velora::audio
