#include "audio/endpoints/PalAudioAdapter.h"

#include "common/logging/Log.h"

#include <algorithm>
#include <climits>

namespace velora::audio {

using common::ScopedLock;
using common::logging::LL_PLATFORM;

PalAudioAdapter::PalAudioAdapter(sKind const& kind, String const& instanceName, String const& deviceName)
    : Thread(kind.threadPrefix, instanceName.printable()),
      logModule_(kind.logModule, instanceName),
      kind_(kind),
      deviceName_(deviceName)
{
    LOG_INFO(logModule_, "%s::%s(): Con: ->", kind_.className, kind_.className);
    remainingMs_.fill(kDisarmed);
}

int PalAudioAdapter::durationMs_(int packages, int samplesPerChannel, int sampleRate)
{
    long long const milliseconds = sampleRate != 0 ? 1000LL * packages * samplesPerChannel / sampleRate : 0;
    return static_cast<int>(std::clamp<long long>(milliseconds, 0, INT_MAX));
}

int PalAudioAdapter::packageTimeOutMs_(int samplesPerChannel, int sampleRate)
{
    constexpr int kPackages = 25;
    return std::max(durationMs_(kPackages, samplesPerChannel, sampleRate), kCallTimeOutMs);
}

ResultCode PalAudioAdapter::startWatchdog_()
{
    if (slotMutex_.isValid() && passMutex_.isValid() && stopSemaphore_.isValid() && Thread::start() == RC_OK)
        return RC_OK;
    return LOG_FAILURE(logModule_, "%s::%s(): Con: failed to start worker thread.", kind_.className, kind_.className);
}

void PalAudioAdapter::stopWatchdog_()
{
    if (!isStarted())
        return;
    stopSemaphore_.signal();
    if (join() != RC_OK)
        LOG_ERROR(logModule_, "Des: join() failed.");
}

void PalAudioAdapter::traceConstructed_(ResultCode result) const
{
    LOG_INFO(logModule_, "%s::%s(): Con: <- (rc=%s)", kind_.className, kind_.className, toString(result));
}

void PalAudioAdapter::traceDestruction_(char const* arrow) const
{
    LOG_INFO(logModule_, "%s::~%s(): : %s", kind_.className, kind_.className, arrow);
}

void PalAudioAdapter::reportLeftOver_() const
{
    LOG_ERROR(logModule_, "%s::~%s(): : pal device still open, trying to close.", kind_.className, kind_.className);
}

char const* PalAudioAdapter::setDeviceName_(String const& name)
{
    ScopedLock const lock(slotMutex_);
    deviceName_ = name;
    return deviceName_.c_str();
}

void PalAudioAdapter::callingFunction_(int slot, int milliseconds)
{
    ScopedLock const lock(slotMutex_);
    remainingMs_[slot] = milliseconds;
}

void PalAudioAdapter::finishedFunction_(int slot)
{
    callingFunction_(slot, kDisarmed);
}

bool PalAudioAdapter::isArmed_(int slot) const
{
    ScopedLock const lock(slotMutex_);
    return remainingMs_[slot] >= 0;
}

void PalAudioAdapter::traceCall_(int slot) const
{
    LOG_AT(logModule_, LL_PLATFORM, "calling %s", kind_.slots[slot].function);
}

ResultCode PalAudioAdapter::takeResult_(int slot, eVantrel_PAL_Audio_Error error)
{
    lastResult_ = error;
    LOG_AT(logModule_, LL_PLATFORM, "returned from %s with result %d", kind_.slots[slot].function, error);
    return toResult(error == VANTREL_PAL_AUDIO_OK);
}

char const* PalAudioAdapter::errorText_(int slot, char const* (*textOf)(eVantrel_PAL_Audio_Error))
{
    callingFunction_(slot);
    traceCall_(slot);
    char const* const text = textOf(lastResult_);
    LOG_AT(logModule_, LL_PLATFORM, "returned from %s with result %s", kind_.slots[slot].function, text);
    finishedFunction_(slot);
    return text;
}

void PalAudioAdapter::waitForWatchdog_()
{
    ScopedLock const pass(passMutex_);
}

void PalAudioAdapter::run()
{
    LOG_INFO(logModule_, "%s::%s(): : thread run called", kind_.className, kind_.className);
    // Counting wake-ups instead of reading a clock: a process that was frozen raises no alarm when it thaws.
    while (!stopSemaphore_.wait(kWakeUpIntervalMs)) {
        ScopedLock const pass(passMutex_);
        for (int slot = 0; slot < kMaxSlots; ++slot) {
            if (countDown_(slot))
                expired_(slot);
        }
    }
    LOG_INFO(logModule_, "%s::%s(): : thread run finished", kind_.className, kind_.className);
}

/// True when the slot has run out just now.
bool PalAudioAdapter::countDown_(int slot)
{
    ScopedLock const lock(slotMutex_);
    int& remaining = remainingMs_[slot];
    if (remaining < 0)
        return false;
    remaining -= kWakeUpIntervalMs;
    if (remaining > 0)
        return false;

    remaining = kDisarmed;
    LOG_ERROR(logModule_, "%s::%s(): RED ALERT !!! Timeout detected for: %s [dev=\"%s\"].", kind_.className,
              kind_.className, kind_.slots[slot].alertToken, deviceName_.printable());
    return true;
}

} // namespace velora::audio
