#include "platform/audio/PlaybackDevice.h"

#include "platform/core/Clock.h"

#include <mutex>
#include <pthread.h>
#include <utility>

namespace velora::platform {

Error PlaybackDevice::open(Vantrel_PAL_AudioOut_Parameters const& parameters)
{
    if (!lock_.isValid())
        return VANTREL_PAL_AUDIO_OUT_OF_RESOURCES;
    if (Error const error = stream_.open(parameters); error != VANTREL_PAL_AUDIO_OK)
        return error;

    references_ = 2; // the handle's and the thread's
    auto const body = [](void* self) {
        auto* const device = static_cast<PlaybackDevice*>(self);
        device->run_();
        device->release_();
    };
    bool const started = Vantrel_PAL_ThreadStart(&thread_, "PAL_AudioOut", body, this) == 0;
    return started ? VANTREL_PAL_AUDIO_OK : VANTREL_PAL_AUDIO_OUT_OF_RESOURCES;
}

Error PlaybackDevice::write(short const* samples, std::size_t count, Vantrel_PAL_AudioOut_PlayedCallback callback,
                            void* user)
{
    std::lock_guard const lock(lock_);
    if (closed_)
        return VANTREL_PAL_AUDIO_INVALID_HANDLE;
    lock_.wakeAll();
    return stream_.push(samples, count, callback, user);
}

Error PlaybackDevice::endOfStream()
{
    std::lock_guard const lock(lock_);
    lock_.wakeAll();
    return stream_.markEnd();
}

void PlaybackDevice::abort()
{
    ++references_;
    {
        std::lock_guard const lock(lock_);
        discardAndReport_();
    }
    release_();
}

void PlaybackDevice::close()
{
    bool onOwnThread = false;
    {
        std::lock_guard const lock(lock_);
        // A callback that this very close runs, or waits for, may ask again.
        if (std::exchange(closed_, true))
            return;
        discardAndReport_();
        stream_.close();
        onOwnThread = threadId_ == Vantrel_PAL_ThreadGetCurrentID();
    }
    if (onOwnThread)
        pthread_detach(pthread_self());
    else
        Vantrel_PAL_ThreadJoin(&thread_);
    release_();
}

void PlaybackDevice::setMonitor(sMonitor monitor)
{
    std::lock_guard const lock(lock_);
    stream_.setMonitor(monitor);
}

void PlaybackDevice::run_()
{
    std::lock_guard const lock(lock_);
    threadId_ = Vantrel_PAL_ThreadGetCurrentID();
    while (!closed_) {
        if (aborts_ > 0 || stream_.isEmpty())
            lock_.wait();
        else
            serve_();
    }
}

void PlaybackDevice::release_()
{
    if (--references_ == 0)
        delete this;
}

/// One report at a time, so that a package written by the callback reaches the device before the next report.
void PlaybackDevice::serve_()
{
    stream_.advance();
    if (!reportOne_())
        lock_.waitUntil(Vantrel_PAL_TimerGetTickCount() + stream_.ticksUntilDue());
}

void PlaybackDevice::discardAndReport_()
{
    // Silence comes first, however long a running callback takes.
    ++aborts_;
    stream_.discard();
    while (reporterId_ != 0 && reporterId_ != Vantrel_PAL_ThreadGetCurrentID())
        lock_.wait();

    // That callback may have written once more.
    stream_.discard();
    while (reportOne_()) {
    }
    --aborts_;
    lock_.wakeAll();
}

bool PlaybackDevice::reportOne_()
{
    std::optional<sPackage> const package = stream_.takeFinished();
    if (!package)
        return false;
    unsigned int const outer = std::exchange(reporterId_, Vantrel_PAL_ThreadGetCurrentID());
    lock_.unlocked([&] { package->callback(package->user, package->samples, package->outcome); });
    reporterId_ = outer;
    lock_.wakeAll();
    return true;
}

} // namespace velora::platform
