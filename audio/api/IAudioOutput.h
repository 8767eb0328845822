#pragma once

#include "audio/api/IAudioFormat.h"

namespace velora::audio {

/// Where audio goes: a device, a file, or the host. `IAudioManager::addAudioOutput` makes it a module with one sink.
///
/// For each successful `write` the output calls `IAudioManager::announceProcessedData` exactly once, in order, when it
/// has finished with the samples, or `announceLostData` in its place if they were not played. It may announce from any
/// thread, also from inside `write`.
///
/// The calls come from whichever thread drives the stream, but `write`, `endOfData` and `abort` never overlap. They
/// must not call the manager's scenario or registration operations.
class IAudioOutput
{
public:
    /// Asked once, on registration. Hands out a new object from `IAudioFormat::create`; the caller destroys it.
    virtual ResultCode getAudioFormat(IAudioFormat*& format) = 0;

    /// Asked once: how many chunks may be written and not yet announced. At least 2.
    virtual void getBufferCount(int& count) = 0;

    /// Called when a source connects and when it disconnects.
    virtual ResultCode open() = 0;
    virtual ResultCode close() = 0;

    /// One chunk, channel after channel; only the last one of a stream may be short. The samples stay in place until
    /// they are announced, or until `abort` or `close` has returned.
    ///
    /// A failed `write` ends the stream. The refused chunk goes back unplayed at once, so the output must not announce
    /// it; `abort` follows, and every chunk that the output holds and the rest of the stream go back unplayed too, with
    /// no `endOfData`. The next stream is written without a new `open`. A stream that goes on for half a second after
    /// the failure is tried again: a `write` that fails then only goes back, since the output holds nothing to abort,
    /// and one that succeeds plays the stream on. Only the first failure is logged as an error, not those that follow
    /// it, in that stream or the next, until a `write` succeeds again.
    virtual ResultCode write(Array<short> const& samples) = 0;

    /// Drops what is not yet processed, and announces each of those chunks before it returns.
    virtual ResultCode abort() = 0;

    /// The stream has ended: play out what was written. Another stream may follow without a new `open`.
    virtual ResultCode endOfData() = 0;

    virtual ~IAudioOutput() = default;
};

} // namespace velora::audio
