// Private to the layer.
#pragma once

#include "platform/audio/AudioIn.h"
#include "platform/audio/Pcm.h"
#include "platform/audio/StateLock.h"

#include <atomic>

/// What a handle points to.
struct Vantrel_PAL_AudioIn
{};

namespace velora::platform {

/// A thread that reads packages from `start()` to `stop()`. Meanwhile the ALSA device is that thread's alone.
class CaptureDevice : public Vantrel_PAL_AudioIn
{
public:
    Error open(Vantrel_PAL_AudioIn_Parameters const& parameters);
    Error start();

    /// Must have succeeded before a started device is destroyed.
    Error stop();

    void setMonitor(sMonitor monitor);

private:
    void run_();
    long read_(std::size_t firstFrame);
    void deliverPackage_();

    Pcm pcm_;
    std::unique_ptr<short[]> planar_;
    Vantrel_PAL_AudioIn_CaptureCallback callback_ = nullptr;
    void* user_ = nullptr;

    Vantrel_PAL_Thread thread_{};
    std::atomic<unsigned int> threadId_{0};
    std::atomic<bool> started_{false};

    StateLock monitorLock_;
    sMonitor monitor_;
};

} // namespace velora::platform
