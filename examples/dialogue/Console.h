// What the library tells a host while audio flows: levels and log messages.
#pragma once

#include "audio/api/IAudioSignalAnalysis.h"
#include "common/logging/ILogger.h"
#include "examples/dialogue/Sound.h"

#include <atomic>
#include <functional>

namespace dialogue {

/// Takes the library's log over while it lives. Some failures, such as an unplugged device, show nowhere else.
class Log final : private velora::common::logging::ILogConsumer
{
public:
    Log();
    ~Log() override;

    int errors() const { return errors_; }

private:
    void consumeText(velora::common::logging::ILogModule const& module, velora::common::logging::LogLevel level,
                     char const* text, int line) override;

    std::atomic<int> errors_{0};
};

/// Listens to an analysis module. That calls on a streaming thread, so the listener only takes notes.
class Meter final : public velora::audio::IAudioPropertyListener
{
public:
    void announceRmsValues(velora::audio::Array<int> const& values) const override;

    /// How much audio has passed. Unlike the time of day, it waits for a stream that is held up.
    Seconds passed() const { return reports_.load() * kInterval; }

    /// The highest level since the last call.
    int takePeak() { return peak_.exchange(0); }

private:
    /// The configuration's "rms_interval".
    static constexpr Seconds kInterval{0.08};

    mutable std::atomic<int> reports_{0};
    mutable std::atomic<int> peak_{0};
};

/// Says `what` is happening, and shows both levels until `done`. False when that has not come within half a minute.
bool showLevels(char const* what, Meter& prompt, Meter& user, std::function<bool()> const& done);

} // namespace dialogue
