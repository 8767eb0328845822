#pragma once

#include "audio/enhancement/TcpThread.h"

namespace velora::audio {

/// Sends what the engine wrote. When the client is so slow that the pool is exhausted, new messages are dropped.
class TcpTxThread final : public TcpThread
{
public:
    TcpTxThread(char const* name, int bufferSize, QveTcpDebugInterface& owner);
    ~TcpTxThread() override { finish_(); }

    /// Lends a buffer of the full size.
    ResultCode getEmptyBuffer(DebugBuffer*& buffer);

    /// Queues the bytes that the buffer holds, if any.
    ResultCode returnBuffer(DebugBuffer* buffer);

private:
    void serve_() ZQ_REQUIRES(mutex_) override;
    void send_(DebugBuffer* buffer) ZQ_REQUIRES(mutex_);
    void warnOfLoss_() const;
};

} // namespace velora::audio
