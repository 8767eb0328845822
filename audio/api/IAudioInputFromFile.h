#pragma once

#include "audio/api/Common.h"

namespace velora::audio {

/// An input that plays WAV, NIST or headerless files of 16-bit samples. The whole list is read into memory when it is
/// set, and each capture plays its next file, the first one again after the last.
///
/// Any thread may call the setters. They fail, changing nothing, from the start of a capture until the consumer stops
/// it or is disconnected, also when the file has ended before that.
class IAudioInputFromFile
{
public:
    /// Builds and registers the input that the "module_config" of that name describes, which must have the type
    /// "AudioInputFromFile" but may leave "audio_file" out. Call it before a scenario that names the input is
    /// prepared, or the manager creates one of its own. `input` is null after a failure.
    static ResultCode create(char const* name, IAudioInputFromFile*& input);

    /// The folder from which the relative names of later lists start. It must exist; a relative one starts from the
    /// configuration's folder.
    virtual ResultCode setRootPath(char const* rootPath) = 0;

    /// Both replace the list, but not the position in it. A header must agree with the configured rate and channel
    /// count. When a file cannot be loaded the input is left without a list, and captures fail until it gets one.
    virtual ResultCode setFile(char const* file) = 0;
    virtual ResultCode setFileList(Array<String> const& files) = 0;

    /// Ends the scenarios that use the input and releases it. Not from inside a callback of the library.
    virtual void destroy() = 0;

protected:
    virtual ~IAudioInputFromFile() = default;
};

} // namespace velora::audio
