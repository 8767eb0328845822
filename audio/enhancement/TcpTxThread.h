#pragma once

#include "audio/enhancement/TcpThread.h"

#include <optional>

namespace velora::audio {

/// Sends what the engine wrote to the client of the frame in which it wrote it. When the client is so slow that the
/// pool is exhausted, new messages are dropped, with one warning for each session.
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
    void serve_() ZQ_EXCLUDES(mutex_) override;
    /// Null on shutdown.
    DebugBuffer* awaitFilledBuffer_(Vantrel_PAL_Socket& client) ZQ_EXCLUDES(mutex_);
    void send_(DebugBuffer const& buffer, Vantrel_PAL_Socket client) const;
    void warnOfLoss_() const;

    /// The session whose dropped messages the log has been told of.
    std::optional<Vantrel_PAL_Socket> lossReportedFor_ ZQ_GUARDED_BY(mutex_);
};

} // namespace velora::audio
