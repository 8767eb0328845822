// A substitute for the capture and playback calls of platform/audio: devices that do what the test says, when it says
// so. They keep the layer's rules, also those about who waits for a running callback.
#pragma once

#include "platform/audio/AudioIn.h"
#include "platform/audio/AudioOut.h"
#include "tests/support/Signals.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace velora::test {

/// Can be opened by its name while it exists; it must outlive whoever uses it. Calls are named by the last word of
/// their function: "Open", "Start", "Stop", "Write", "EndOfStream", "Abort", "Close", "Monitor".
class ScriptedDevice
{
public:
    using Error = eVantrel_PAL_Audio_Error;

    /// Its text is "scripted failure"; that for an unknown name is "no such device".
    static constexpr auto kFailure = static_cast<Error>(-5);

    ScriptedDevice(ScriptedDevice const&) = delete;
    ScriptedDevice& operator=(ScriptedDevice const&) = delete;

    bool isOpen() const { return open_; }

    /// The calls so far, separated by blanks.
    std::string calls() const;

    /// From now on the call fails and has no effect, or works again.
    void fail(std::string const& call, bool fails = true);

    /// Runs at the beginning of the next such call, on the caller's thread.
    void during(std::string const& call, std::function<void()> action);

    void showMonitor(eVantrel_PAL_Audio_MonPointID point, Samples const& samples) const;

    // For the substituted functions.
    Error enter(std::string const& call);
    Error monitor(Vantrel_PAL_Audio_MonitorCallback callback, void* user);

protected:
    explicit ScriptedDevice(std::string name);
    virtual ~ScriptedDevice();

    /// Held while a callback runs; comes before `mutex_`.
    std::recursive_mutex callbackMutex_;
    mutable std::mutex mutex_;
    std::atomic<bool> open_{false};

private:
    std::string const name_;
    std::string calls_;
    std::map<std::string, bool> failing_;
    std::map<std::string, std::function<void()>> actions_;
    Vantrel_PAL_Audio_MonitorCallback monitor_ = nullptr;
    void* monitorUser_ = nullptr;
};

class ScriptedMicrophone : public ScriptedDevice
{
public:
    explicit ScriptedMicrophone(std::string name) : ScriptedDevice(std::move(name)) {}

    bool isStarted() const { return started_; }

    /// Those of the last open, without the name.
    Vantrel_PAL_AudioIn_Parameters parameters() const;

    /// Each runs the callback on the calling thread; false when the device is not started.
    bool capture(Samples const& package) { return deliver_(package, VANTREL_PAL_AUDIO_OK); }
    bool unplug() { return deliver_({}, kFailure); }

    // For the substituted functions.
    Error open(Vantrel_PAL_AudioIn_Parameters const& parameters);
    Error start();
    Error stop();
    Error close();

private:
    bool deliver_(Samples const& package, Error error);

    Vantrel_PAL_AudioIn_Parameters parameters_{};
    std::atomic<bool> started_{false};
};

class ScriptedSpeaker : public ScriptedDevice
{
public:
    explicit ScriptedSpeaker(std::string name) : ScriptedDevice(std::move(name)) {}

    /// Those of the last open, without the name.
    Vantrel_PAL_AudioOut_Parameters parameters() const;
    int pending() const;

    /// Plays the oldest package and reports it on the calling thread; false when there is none.
    bool play() { return report_(VANTREL_PAL_AUDIO_OK); }

    /// Loses the device as a sound server that dies does: reports every pending package unplayed on the calling
    /// thread, and refuses writes until it is opened again.
    void lose();

    /// All that `play()` has played, package after package. A package is read only then.
    Samples played() const;

    /// The same, and forgets it.
    Samples takePlayed();

    /// Makes it a bad device, whose packages stay pending through an abort.
    std::atomic<bool> clings{false};

    // For the substituted functions.
    Error open(Vantrel_PAL_AudioOut_Parameters const& parameters);
    Error write(short const* samples, unsigned int count, Vantrel_PAL_AudioOut_PlayedCallback callback, void* user);
    Error endOfStream();
    Error abort();
    Error close();

private:
    struct sPackage
    {
        short const* samples;
        unsigned int count;
        Vantrel_PAL_AudioOut_PlayedCallback callback;
        void* user;
    };

    bool report_(Error outcome);

    Vantrel_PAL_AudioOut_Parameters parameters_{};
    std::atomic<bool> lost_{false};
    std::deque<sPackage> pending_;
    Samples played_;
};

} // namespace velora::test
