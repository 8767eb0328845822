#pragma once

#include "audio/api/AudioTypes.h"

namespace velora::audio {

/// A module with one sink that records a stream of any format as interleaved 16-bit samples. Activate a scenario that
/// leads to it, and then make any number of recordings with `start` and `stop`.
///
/// Any thread may call any operation, but not from inside a callback of the library.
class IAudioToFile
{
public:
    /// Registers the module under the name by which scenarios find it. `recorder` is null after a failure.
    static ResultCode create(char const* instanceName, IAudioToFile*& recorder);

    /// Opens the file and starts the source. `FM_APPEND` creates a file that is missing; one that exists must be of
    /// the same type and, as a WAV file, have the stream's rate and channel count and a plain 44-byte header.
    virtual ResultCode start(char const* fileName, FileType type, FileMode mode) = 0;

    /// Stops the source and completes the file. `SM_NOW` waits 10 s at most for the audio that is under way.
    /// `SM_STREAM_FINISHED` first waits for the stream to end; a disconnection, `destroy`, or an `SM_NOW` from another
    /// thread ends that wait too.
    ///
    /// It fails when the source could not be stopped, as after a disconnection, and when samples are missing from the
    /// file. A full disk, or the 4 GiB limit of a WAV file, ends the writing for good. The file is complete up to there
    /// and closed in every case.
    virtual ResultCode stop(StopMode mode) = 0;

    /// Ends the scenarios that use the module, completes a file that is still open, and releases the module.
    virtual void destroy() = 0;

protected:
    virtual ~IAudioToFile() = default;
};

} // namespace velora::audio
