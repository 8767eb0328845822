/*
 * Gives values of the public enumerations the spelling of their enumerators. Each text is a string
 * literal, so it lives as long as the process and nobody frees it.
 */
#include "audio/api/AudioTypes.h"

namespace velora::audio {

// A third file mode would print as FM_OVERWRITE until it gets a test of its own here.
char const* toString(FileMode mode)
{
    return mode == FM_APPEND ? "FM_APPEND" : "FM_OVERWRITE";
}

char const* toString(FileType type)
{
    return type == FT_WAV ? "FT_WAV" : "FT_RAW";
}

char const* toString(StopMode mode)
{
    return mode == SM_STREAM_FINISHED ? "SM_STREAM_FINISHED" : "SM_NOW";
}

char const* toString(AudioSampleType type)
{
    return type == ST_PCM_16BIT ? "ST_PCM_16BIT" : nullptr;
}

char const* toString(SRCFilterScope scope)
{
    // With no default label, a compiler that warns about unhandled enumerators points here when a
    // scope is added.
    switch (scope) {
    case SRC_FILTER_SCOPE_RECOGNITION:
        return "SRC_FILTER_SCOPE_RECOGNITION";
    case SRC_FILTER_SCOPE_AUDIBILITY:
        return "SRC_FILTER_SCOPE_AUDIBILITY";
    case SRC_FILTER_SCOPE_PROJECT_SPECIFIC:
        return "SRC_FILTER_SCOPE_PROJECT_SPECIFIC";
    }
    return nullptr;
}

} // namespace velora::audio
