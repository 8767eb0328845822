/*
 * Implements the audio calls of the platform layer on devices that a test creates and registers by
 * name. Opening finds the device by name and kind and hands out its address as the opaque handle,
 * which later calls cast back. Those calls pass through enter(), which logs them, runs the test's
 * action and decides whether they fail. Packages move only when the test says so, with callbacks
 * on its own thread. `callbackMutex_` is held meanwhile, so that stopping, aborting or closing
 * from another thread waits for the callback; it is taken before `mutex_`.
 */
#include "tests/devices/ScriptedDevices.h"

#include <gtest/gtest.h>

#include <utility>

namespace velora::test {

using Error = ScriptedDevice::Error;

namespace {

constexpr Error kOk = VANTREL_PAL_AUDIO_OK;
constexpr auto kNoSuchDevice = static_cast<Error>(-2);

std::mutex gDevicesMutex;
// A multimap, because a microphone and a speaker may share a name.
std::multimap<std::string, ScriptedDevice*> gDevices;

// The cast skips entries of the other kind under the same name. The lock covers just the search,
// so the device must stay alive by the test's care.
template <class Device>
Device* findDevice(std::string const& name)
{
    std::lock_guard const lock(gDevicesMutex);
    for (auto [entry, end] = gDevices.equal_range(name); entry != end; ++entry) {
        if (auto* const device = dynamic_cast<Device*>(entry->second))
            return device;
    }
    return nullptr;
}

template <class Device, class Handle, class Parameters>
Error openDevice(Handle** handle, Parameters parameters)
{
    // `parameters` is a copy, so clearing the name leaves the caller's struct alone, and the
    // device keeps no pointer to text that may be gone. An unknown name reaches no device and is
    // therefore logged nowhere.
    auto* const device = findDevice<Device>(std::exchange(parameters.deviceName, nullptr));
    Error const error = device != nullptr ? device->open(parameters) : kNoSuchDevice;
    *handle = error == kOk ? reinterpret_cast<Handle*>(device) : nullptr;
    return error;
}

// The handle must be cast to the exact class that openDevice() stored, not to the base class. The
// overloads choose that class by the handle's type.
ScriptedMicrophone& deviceOf(Vantrel_PAL_AudioIn* handle)
{
    return *reinterpret_cast<ScriptedMicrophone*>(handle);
}

ScriptedSpeaker& deviceOf(Vantrel_PAL_AudioOut* handle)
{
    return *reinterpret_cast<ScriptedSpeaker*>(handle);
}

// After a failure the handle stays as it was, so the caller can close again. It must not be null
// on entry.
template <class Handle>
Error closeDevice(Handle** handle)
{
    Error const error = deviceOf(*handle).close();
    if (error == kOk)
        *handle = nullptr;
    return error;
}

char const* textOf(Error error)
{
    if (error == ScriptedDevice::kFailure)
        return "scripted failure";
    return error == kNoSuchDevice ? "no such device" : "other result";
}

} // namespace

ScriptedDevice::ScriptedDevice(std::string name) : name_(std::move(name))
{
    std::lock_guard const lock(gDevicesMutex);
    gDevices.emplace(name_, this);
}

ScriptedDevice::~ScriptedDevice()
{
    EXPECT_FALSE(open_) << name_ << " was left open";
    std::lock_guard const lock(gDevicesMutex);
    // Searches by address, since another device may have the same name.
    gDevices.erase(
        std::find_if(gDevices.begin(), gDevices.end(), [&](auto const& entry) { return entry.second == this; }));
}

std::string ScriptedDevice::calls() const
{
    std::lock_guard const lock(mutex_);
    return calls_;
}

void ScriptedDevice::fail(std::string const& call, bool fails)
{
    std::lock_guard const lock(mutex_);
    failing_[call] = fails;
}

// Replaces an action for the same call that has not run yet.
void ScriptedDevice::during(std::string const& call, std::function<void()> action)
{
    std::lock_guard const lock(mutex_);
    actions_[call] = std::move(action);
}

// `mutex_` is held through the callback, so monitor() cannot exchange it meanwhile. The callback
// must therefore not call methods of this device that lock `mutex_`.
void ScriptedDevice::showMonitor(eVantrel_PAL_Audio_MonPointID point, Samples const& samples) const
{
    std::lock_guard const lock(mutex_);
    if (monitor_ != nullptr)
        monitor_(monitorUser_, point, samples.data(), samples.size());
}

Error ScriptedDevice::enter(std::string const& call)
{
    std::unique_lock lock(mutex_);
    calls_ += (calls_.empty() ? "" : " ") + call;
    bool const fails = failing_[call];
    // Taking the action out makes it run once. Whether the call fails is settled before that, so a
    // fail() inside the action counts from the next such call.
    auto const action = std::exchange(actions_[call], nullptr);
    // The action may use the device itself, for example ask for calls(), which would deadlock with
    // the lock still held.
    lock.unlock();

    if (action)
        action();
    // "Open" needs a closed device, the other calls an open one. This is checked after the action,
    // which may have changed it.
    EXPECT_EQ(open_, call != "Open") << call << " on " << name_;
    return fails ? kFailure : kOk;
}

Error ScriptedDevice::monitor(Vantrel_PAL_Audio_MonitorCallback callback, void* user)
{
    Error const error = enter("Monitor");
    std::lock_guard const lock(mutex_);
    monitor_ = error == kOk ? callback : nullptr;
    monitorUser_ = user;
    return error;
}

Vantrel_PAL_AudioIn_Parameters ScriptedMicrophone::parameters() const
{
    std::lock_guard const lock(mutex_);
    return parameters_;
}

Error ScriptedMicrophone::open(Vantrel_PAL_AudioIn_Parameters const& parameters)
{
    Error const error = enter("Open");
    std::lock_guard const lock(mutex_);
    parameters_ = parameters;
    open_ = error == kOk;
    return error;
}

Error ScriptedMicrophone::start()
{
    // Packages may come before the call returns.
    started_ = true;
    Error const error = enter("Start");
    // Until here a package delivered by the action for "Start" gets through; a failed start takes
    // that back.
    started_ = error == kOk;
    return error;
}

Error ScriptedMicrophone::stop()
{
    Error const error = enter("Stop");
    // Locked only after enter(), so an action for "Stop" can still deliver a package. From then on
    // a callback on another thread has ended, while one on this thread may itself call stop(), as
    // the mutex is recursive.
    std::lock_guard const callbacks(callbackMutex_);
    if (error == kOk)
        started_ = false;
    return error;
}

Error ScriptedMicrophone::close()
{
    Error const error = enter("Close");
    std::lock_guard const callbacks(callbackMutex_);
    if (error == kOk)
        open_ = started_ = false;
    return error;
}

// The check and the callback share one hold of `callbackMutex_`, so no callback begins after a
// successful stop() has returned. parameters() gives `mutex_` back before the callback, which may
// thus use the device.
bool ScriptedMicrophone::deliver_(Samples const& package, Error error)
{
    std::lock_guard const callbacks(callbackMutex_);
    if (!started_)
        return false;
    Vantrel_PAL_AudioIn_Parameters const opened = parameters();
    opened.callback(opened.user, package.empty() ? nullptr : package.data(), package.size(), error);
    return true;
}

Vantrel_PAL_AudioOut_Parameters ScriptedSpeaker::parameters() const
{
    std::lock_guard const lock(mutex_);
    return parameters_;
}

int ScriptedSpeaker::pending() const
{
    std::lock_guard const lock(mutex_);
    return static_cast<int>(pending_.size());
}

Samples ScriptedSpeaker::played() const
{
    std::lock_guard const lock(mutex_);
    return played_;
}

Samples ScriptedSpeaker::takePlayed()
{
    std::lock_guard const lock(mutex_);
    return std::exchange(played_, {});
}

Error ScriptedSpeaker::open(Vantrel_PAL_AudioOut_Parameters const& parameters)
{
    Error const error = enter("Open");
    std::lock_guard const lock(mutex_);
    parameters_ = parameters;
    open_ = error == kOk;
    // Only a successful open ends the loss; a failed one leaves writes refused.
    if (open_)
        lost_ = false;
    return error;
}

void ScriptedSpeaker::lose()
{
    // Must come before the reports: a callback that answers by writing the next package is then
    // refused. Otherwise the queue might never get empty.
    lost_ = true;
    while (report_(kFailure)) {
    }
}

Error ScriptedSpeaker::write(short const* samples, unsigned int count, Vantrel_PAL_AudioOut_PlayedCallback callback,
                             void* user)
{
    Error const entered = enter("Write");
    // Read after enter(), so an action that loses the device during "Write" makes this very write
    // fail.
    Error const error = lost_ ? kFailure : entered;
    std::lock_guard const lock(mutex_);
    // Keeps the pointer and not the samples, so the caller's buffer must stay valid until its
    // callback.
    if (error == kOk)
        pending_.push_back({samples, count, callback, user});
    return error;
}

Error ScriptedSpeaker::endOfStream()
{
    Error const error = enter("EndOfStream");
    return lost_ ? kFailure : error;
}

Error ScriptedSpeaker::abort()
{
    Error const error = enter("Abort");
    std::lock_guard const callbacks(callbackMutex_);
    // The number is taken once, so packages written by the callbacks are not aborted too. With two
    // pending and one new write from each callback, two are reported and two remain.
    for (int left = error == kOk && !clings ? pending() : 0; left > 0; --left)
        report_(VANTREL_PAL_AUDIO_ABORTED);
    return error;
}

Error ScriptedSpeaker::close()
{
    Error const error = enter("Close");
    std::lock_guard const callbacks(callbackMutex_);
    std::lock_guard const lock(mutex_);
    if (error == kOk) {
        // Packages still pending are dropped without a callback.
        pending_.clear();
        open_ = false;
    }
    return error;
}

bool ScriptedSpeaker::report_(Error outcome)
{
    std::lock_guard const callbacks(callbackMutex_);
    std::unique_lock lock(mutex_);
    if (pending_.empty())
        return false;
    sPackage const package = pending_.front();
    pending_.pop_front();
    // The samples are copied before the callback, after which the owner may reuse the buffer.
    if (outcome == kOk && !clings)
        played_.insert(played_.end(), package.samples, package.samples + package.count);
    // The package is already out of the queue and `mutex_` is free, so the callback can write the
    // next one. `callbackMutex_` stays held until it returns.
    lock.unlock();

    package.callback(package.user, package.samples, outcome);
    return true;
}

} // namespace velora::test

using namespace velora::test;

Error Vantrel_PAL_AudioIn_Open_Device(Vantrel_PAL_AudioIn** handle, Vantrel_PAL_AudioIn_Parameters const* parameters)
{
    return openDevice<ScriptedMicrophone>(handle, *parameters);
}

Error Vantrel_PAL_AudioIn_Start(Vantrel_PAL_AudioIn* handle)
{
    return deviceOf(handle).start();
}

Error Vantrel_PAL_AudioIn_Stop(Vantrel_PAL_AudioIn* handle)
{
    return deviceOf(handle).stop();
}

Error Vantrel_PAL_AudioIn_Close(Vantrel_PAL_AudioIn** handle)
{
    return closeDevice(handle);
}

Error Vantrel_PAL_AudioIn_Monitor_Device(Vantrel_PAL_AudioIn* handle, Vantrel_PAL_Audio_MonitorCallback callback,
                                         void* user)
{
    return deviceOf(handle).monitor(callback, user);
}

char const* Vantrel_PAL_AudioIn_GetErrorText(Error error)
{
    return textOf(error);
}

// A name that belongs only to a microphone gives "no such device" here.
Error Vantrel_PAL_AudioOut_Open_Device(Vantrel_PAL_AudioOut** handle, Vantrel_PAL_AudioOut_Parameters const* parameters)
{
    return openDevice<ScriptedSpeaker>(handle, *parameters);
}

Error Vantrel_PAL_AudioOut_Write(Vantrel_PAL_AudioOut* handle, short const* samples, unsigned int count,
                                 Vantrel_PAL_AudioOut_PlayedCallback callback, void* user)
{
    return deviceOf(handle).write(samples, count, callback, user);
}

Error Vantrel_PAL_AudioOut_EndOfStream(Vantrel_PAL_AudioOut* handle)
{
    return deviceOf(handle).endOfStream();
}

Error Vantrel_PAL_AudioOut_Abort(Vantrel_PAL_AudioOut* handle)
{
    return deviceOf(handle).abort();
}

Error Vantrel_PAL_AudioOut_Close(Vantrel_PAL_AudioOut** handle)
{
    return closeDevice(handle);
}

Error Vantrel_PAL_AudioOut_Monitor_Device(Vantrel_PAL_AudioOut* handle, Vantrel_PAL_Audio_MonitorCallback callback,
                                          void* user)
{
    return deviceOf(handle).monitor(callback, user);
}

char const* Vantrel_PAL_AudioOut_GetErrorText(Error error)
{
    return textOf(error);
}
