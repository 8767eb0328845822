#pragma once

#include "audio/enhancement/TcpThread.h"

namespace velora::audio {

/// Accepts one client at a time and queues what it sends. While the pool is exhausted it does not read, so TCP holds
/// the client back and no byte is lost. What a client sent reaches the engine only while its session lasts.
class TcpRxThread final : public TcpThread
{
public:
    static constexpr int kBufferSize = 128;

    TcpRxThread(char const* name, QveTcpDebugInterface& owner);
    ~TcpRxThread() override { finish_(); }

    /// Lends the oldest received buffer; with none, succeeds and leaves `buffer` alone.
    ResultCode getFilledBuffer(DebugBuffer*& buffer);

    /// Accepts null.
    ResultCode returnBuffer(DebugBuffer* buffer);

private:
    void serve_() ZQ_EXCLUDES(mutex_) override;

    /// False when the connection is over, or on shutdown.
    bool receive_() ZQ_EXCLUDES(mutex_);
    void reportEnd_(ResultCode rc, int count) const;
    bool store_(signed char const* bytes, int count, Vantrel_PAL_Socket client) ZQ_EXCLUDES(mutex_);
    DebugBuffer* awaitFreeBuffer_(Vantrel_PAL_Socket client) ZQ_REQUIRES(mutex_);
    void resume_() ZQ_REQUIRES(mutex_);

    bool paused_ ZQ_GUARDED_BY(mutex_) = false;
};

} // namespace velora::audio
