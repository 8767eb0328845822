#pragma once

#include "audio/api/IAudioFormat.h"

namespace velora::audio {

/// Where audio comes from: a device, a file, or the host. `IAudioManager::addAudioInput` makes it a module with one
/// source.
///
/// While a capture runs, the input calls `IAudioManager::announceNewData` once for each package, and
/// `announceEndOfData` after the last package of a finite stream. It may announce from any thread, also from inside
/// `startCapture` and `read`.
///
/// Except for `getAudioFormat`, the calls come one at a time from a worker thread of the library, which holds no lock
/// that an announcement needs. They must not call the manager's scenario or registration operations.
class IAudioInput
{
public:
    /// Asked once, on registration. Hands out a new object from `IAudioFormat::create`; the caller destroys it.
    virtual ResultCode getAudioFormat(IAudioFormat*& format) = 0;

    /// Called when a sink connects and when it disconnects. A failing `open` fails the connection.
    virtual ResultCode open() = 0;
    virtual ResultCode close() = 0;

    /// `stopCapture` may also come while no capture runs. A stop or a close in mid-capture gives up the packages that
    /// are announced and not yet read, without reading them; so `startCapture` drops whatever an earlier capture left,
    /// and the new one delivers only the packages that it announces itself.
    virtual ResultCode startCapture() = 0;
    virtual ResultCode stopCapture() = 0;

    /// Delivers the oldest announced package, channel after channel; only the last one of a stream may be short.
    /// `samples` arrives empty, with room for one package, so appending to it does not allocate. `timeStamp` takes the
    /// time of capture (`Vantrel_PAL_getCurrentTime`); left negative, the time of reading is used.
    virtual ResultCode read(Array<short>& samples, long long& timeStamp) = 0;

    virtual ~IAudioInput() = default;
};

} // namespace velora::audio
