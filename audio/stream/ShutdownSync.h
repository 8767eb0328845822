#pragma once

#include "platform/core/Atomic.h"

namespace velora::audio {

/// Lets a module's destructor wait until every entry point has been left, and refuses all later entries.
class ShutdownSync
{
public:
    /// True admits the caller, who then owes one `methodFinished()`.
    bool runPermission()
    {
        for (;;) {
            std::int32_t const running = QV_PAL_Atomic_Get_S32(&running_);
            if (running == kShutDown)
                return false;
            if (QV_PAL_Atomic_TestAndSet_S32(&running_, running, running + 1))
                return true;
        }
    }

    void methodFinished() { QV_PAL_Atomic_Decrement(&running_); }

    /// Not from inside a guarded method, which would wait for itself. A second call returns at once.
    void prepareShutdown();

private:
    static constexpr std::int32_t kShutDown = -1;

    QV_PAL_AtomicS32 running_{0};
};

/// Releases one admitted entry at the end of the scope.
class ScopedShutdownSync
{
public:
    /// Takes over an entry that `sync` has admitted; null for none.
    explicit ScopedShutdownSync(ShutdownSync* sync) : sync_(sync) {}

    /// Asks for admission: `if (auto const admitted = ScopedShutdownSync::enter(shutdownSync_)) ...`
    static ScopedShutdownSync enter(ShutdownSync& sync)
    {
        return ScopedShutdownSync(sync.runPermission() ? &sync : nullptr);
    }

    ~ScopedShutdownSync()
    {
        if (sync_ != nullptr)
            sync_->methodFinished();
    }

    ScopedShutdownSync(ScopedShutdownSync const&) = delete;
    ScopedShutdownSync& operator=(ScopedShutdownSync const&) = delete;

    explicit operator bool() const { return sync_ != nullptr; }

private:
    ShutdownSync* const sync_;
};

} // namespace velora::audio
