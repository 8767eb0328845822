// The enumerations of the public interface, and their texts for logs.
#pragma once

#include "audio/api/Common.h"

namespace velora::audio {

enum AudioSampleType : int
{
    ST_PCM_16BIT ///< signed 16-bit linear PCM
};

/// What a recording does with a file that exists.
enum FileMode : int
{
    FM_OVERWRITE,
    FM_APPEND
};

enum FileType : int
{
    FT_RAW, ///< interleaved samples without a header
    FT_WAV
};

/// When a recording ends.
enum StopMode : int
{
    SM_NOW,
    SM_STREAM_FINISHED ///< once the source has ended its stream and all of it is written
};

/// What the sample-rate converter's filter is made for.
enum SRCFilterScope : int
{
    SRC_FILTER_SCOPE_RECOGNITION,     ///< cheap, and clean enough for a recogniser
    SRC_FILTER_SCOPE_AUDIBILITY,      ///< for listeners
    SRC_FILTER_SCOPE_PROJECT_SPECIFIC ///< taken from a filter file
};

/// An unknown value has the text of the first one.
char const* toString(FileMode mode);
char const* toString(FileType type);
char const* toString(StopMode mode);

/// Null for an unknown value.
char const* toString(AudioSampleType type);
char const* toString(SRCFilterScope scope);

} // namespace velora::audio
