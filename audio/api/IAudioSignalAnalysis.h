#pragma once

#include "audio/api/Common.h"

namespace velora::audio {

/// Receives the levels of a stream. The host implements it.
class IAudioPropertyListener
{
public:
    /// One root-mean-square value for each channel, in sample units; the array is invalid for a chunk that could not be
    /// measured. It is called on the thread that pulls the audio, with locks held: return quickly, and do not call the
    /// library.
    virtual void announceRmsValues(Array<int> const& values) const = 0;

protected:
    ~IAudioPropertyListener() = default;
};

/// A module with one sink and one source that reports the level of a stream of any format and hands it on untouched.
/// It reports for every chunk or, if a "module_config" of its name sets "rms_interval", once for each interval.
class IAudioSignalAnalysis
{
public:
    /// Registers the module under the name by which scenarios find it; configure the manager first. `listener` may be
    /// null. `analysis` is null after a failure.
    static ResultCode create(char const* instanceName, IAudioPropertyListener const* listener,
                             IAudioSignalAnalysis*& analysis);

    /// Replaces the listener; null stops the reports. On return the previous listener is no longer in use.
    virtual ResultCode registerListener(IAudioPropertyListener const* listener) = 0;

    /// Ends the scenarios that use the module and releases it. Not from inside a callback of the library.
    virtual void destroy() = 0;

protected:
    virtual ~IAudioSignalAnalysis() = default;
};

} // namespace velora::audio
