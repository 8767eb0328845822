#pragma once

#include "audio/api/Common.h"
#include "common/containers/Queue.h"
#include "platform/core/Sockets.h"

#include <array>

namespace velora::audio {

using DebugBuffer = Array<signed char>;

/// The byte buffers of one direction of the debug port. A buffer is free, filled and waiting, or with whoever took it,
/// and it belongs to the client that it came from or is meant for. Only `grow` allocates. Not synchronised.
class DebugBufferPool
{
public:
    static constexpr int kGrowth = 2;

    /// Whatever a client does, this bounds the memory that it can tie up.
    static constexpr int kMaxBuffers = 64;

    explicit DebugBufferPool(int bufferSize) : bufferSize_(bufferSize) {}

    bool canGrow() const { return count_ < kMaxBuffers; }
    ResultCode grow(int buffers);

    bool hasFree() const { return !free_.isEmpty(); }
    bool hasFilled() const { return !filled_.isEmpty(); }

    /// The oldest of each kind, or null. A free buffer comes at its full size, for `client`.
    DebugBuffer* takeFree(Vantrel_PAL_Socket client);
    DebugBuffer* takeFilled() { return filled_.pop(); }

    Vantrel_PAL_Socket clientOf(DebugBuffer const& buffer) const { return clients_[slotOf_(buffer)]; }

    /// Frees the filled buffers of every client but `client`; true when there were any. Clients follow each other,
    /// so theirs are the oldest.
    bool dropFilledOfOthers(Vantrel_PAL_Socket client);

    void putFree(DebugBuffer* buffer);
    void putFilled(DebugBuffer* buffer);

    /// Keeps the first `count` bytes, and the room for all.
    static void cut(DebugBuffer& buffer, int count);

private:
    using BufferQueue = common::Queue<DebugBuffer*>;

    std::size_t slotOf_(DebugBuffer const& buffer) const { return static_cast<std::size_t>(&buffer - buffers_.data()); }

    int const bufferSize_;
    std::array<DebugBuffer, kMaxBuffers> buffers_;
    std::array<Vantrel_PAL_Socket, kMaxBuffers> clients_{};
    int count_ = 0;
    BufferQueue free_{kMaxBuffers};
    BufferQueue filled_{kMaxBuffers};
};

} // namespace velora::audio
