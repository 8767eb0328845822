#pragma once

#include "audio/api/Common.h"

namespace velora::audio {

/// A module with one sink and one source that scales a stream of any format. It starts at full volume, where it hands
/// the chunks on untouched.
class IAudioVolumeControl
{
public:
    /// Registers the module under the name by which scenarios find it. `control` is null after a failure.
    static ResultCode create(char const* instanceName, IAudioVolumeControl*& control);

    /// From 0 (silence) to 100, linear in amplitude. The gain ramps there within the next chunk, in 15 ms at most. Any
    /// thread may call it at any time.
    virtual ResultCode setVolume(int level) = 0;

    /// Ends the scenarios that use the module and releases it. Not from inside a callback of the library.
    virtual void destroy() = 0;

protected:
    virtual ~IAudioVolumeControl() = default;
};

} // namespace velora::audio
