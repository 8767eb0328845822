// Private to the layer.
#pragma once

#include "platform/audio/PlaybackStream.h"
#include "platform/audio/StateLock.h"

#include <atomic>

/// What a handle points to.
struct Vantrel_PAL_AudioOut
{};

namespace velora::platform {

/// A `PlaybackStream` behind a lock, and the thread that drives it. The lock is given up for each played callback.
///
/// A callback may close the device under the feet of the call that runs it. So the handle, the thread and each
/// `abort()` hold a reference, and the last of them deletes the object.
class PlaybackDevice : public Vantrel_PAL_AudioOut
{
public:
    /// After a failure the caller deletes the object; after success only `close()` ends it.
    Error open(Vantrel_PAL_AudioOut_Parameters const& parameters);

    Error write(short const* samples, std::size_t count, Vantrel_PAL_AudioOut_PlayedCallback callback, void* user);
    Error endOfStream();
    void abort();
    void close();
    void setMonitor(sMonitor monitor);

private:
    void run_();
    void release_();

    // These need the lock.
    void serve_();
    void discardAndReport_();
    bool reportOne_();

    Vantrel_PAL_Thread thread_{};
    std::atomic<int> references_{0};

    StateLock lock_; ///< guards all that follows
    PlaybackStream stream_;
    unsigned int threadId_ = 0;
    unsigned int reporterId_ = 0; ///< the thread that is inside a callback, or 0
    int aborts_ = 0;              ///< in progress; the device's thread stands back for them
    bool closed_ = false;
};

} // namespace velora::platform
