#pragma once

#include "audio/api/Common.h"
#include "common/logging/LogModule.h"
#include "common/threads/Mutex.h"
#include "common/threads/Semaphore.h"
#include "common/threads/Thread.h"
#include "platform/audio/Audio.h"

#include <array>
#include <atomic>

namespace velora::audio {

/// The body of both watchdog adapters: a table of deadlines, and a thread that counts them down and reports each one
/// that runs out. It never interrupts a call.
///
/// The subclass starts the thread in its constructor and stops it in its destructor.
class PalAudioAdapter : public common::Thread
{
protected:
    static constexpr int kDisarmed = -1;
    static constexpr int kCallTimeOutMs = 5000;
    static constexpr int kWakeUpIntervalMs = 250;
    static constexpr int kMaxSlots = 9;

    struct sSlot
    {
        char const* alertToken;
        char const* function; ///< null where the slot guards no call of the platform
    };

    struct sKind
    {
        char const* logModule;
        char const* className;
        char const* threadPrefix;
        std::array<sSlot, kMaxSlots> slots;
    };

    /// `kind` must last.
    PalAudioAdapter(sKind const& kind, String const& instanceName, String const& deviceName);

    static int durationMs_(int packages, int samplesPerChannel, int sampleRate);

    /// How long the platform may stay silent between two packages.
    static int packageTimeOutMs_(int samplesPerChannel, int sampleRate);

    ResultCode startWatchdog_();
    void stopWatchdog_();

    /// Log the last line of the constructor, and the first and last of the destructor.
    void traceConstructed_(ResultCode result) const;
    void traceDestruction_(char const* arrow) const;

    /// The text stays valid until the next call.
    char const* setDeviceName_(String const& name);

    void callingFunction_(int slot, int milliseconds = kCallTimeOutMs);
    void finishedFunction_(int slot);
    bool isArmed_(int slot) const;

    /// Makes a call of the platform within the slot's deadline.
    template <class Call>
    ResultCode call_(int slot, Call call)
    {
        callingFunction_(slot);
        traceCall_(slot);
        ResultCode const result = takeResult_(slot, call());
        finishedFunction_(slot);
        return result;
    }

    /// For a destructor that finds the device open.
    template <class Close>
    void closeLeftOver_(int slot, Close close)
    {
        reportLeftOver_();
        traceCall_(slot);
        takeResult_(slot, close());
    }

    /// Opening and closing change the handle, which other threads read meanwhile: the platform gets a copy to change.
    template <class Handle, class Change, class... Arguments>
    static eVantrel_PAL_Audio_Error changeHandle_(std::atomic<Handle*>& handle, Change change, Arguments... arguments)
    {
        Handle* copy = handle;
        eVantrel_PAL_Audio_Error const error = change(&copy, arguments...);
        handle = copy;
        return error;
    }

    void traceCall_(int slot) const;
    ResultCode takeResult_(int slot, eVantrel_PAL_Audio_Error error);

    /// The platform's text for the last result.
    char const* errorText_(int slot, char const* (*textOf)(eVantrel_PAL_Audio_Error));

    /// Called on the watchdog's thread after the alert, without `slotMutex_`.
    virtual void expired_(int /*slot*/) {}

    /// Returns when no `expired_()` is running or about to run.
    void waitForWatchdog_();

    common::logging::LogModule const logModule_;
    mutable common::Mutex slotMutex_;

private:
    void run() override;
    bool countDown_(int slot);
    void reportLeftOver_() const;

    sKind const& kind_;
    String deviceName_ ZQ_GUARDED_BY(slotMutex_);
    std::array<int, kMaxSlots> remainingMs_ ZQ_GUARDED_BY(slotMutex_){};
    std::atomic<eVantrel_PAL_Audio_Error> lastResult_{VANTREL_PAL_AUDIO_OK};
    common::Mutex passMutex_; ///< held by the watchdog while it is awake; comes before `slotMutex_`
    common::Semaphore stopSemaphore_;
};

} // namespace velora::audio
