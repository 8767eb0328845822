#pragma once

#include "audio/api/AudioTypes.h"

namespace velora::audio {

/// The format of a host's input or output. The library accepts only objects that these factories made.
class IAudioFormat
{
public:
    /// `samplesPerChannel` is the length of one chunk. Values out of range fail, but `format` still receives an
    /// (invalid) object to destroy; it is null only when there is no memory.
    static ResultCode create(AudioSampleType type, int frequency, int samplesPerChannel, int channelCount,
                             IAudioFormat*& format);

    /// The same, with the enhancement engine's 40-byte side-band decoding information.
    static ResultCode createWithQVEInfo(AudioSampleType type, int frequency, int samplesPerChannel, int channelCount,
                                        Array<signed char> const& info, IAudioFormat*& format);

    virtual void destroy() = 0;
    virtual ~IAudioFormat() = default;

protected:
    IAudioFormat() = default;
    IAudioFormat(IAudioFormat const&) = default;
    IAudioFormat& operator=(IAudioFormat const&) = default;
};

} // namespace velora::audio
