#pragma once

#include "common/text/String.h"

namespace velora::audio::version {

/// Which build of the library this is. The values come from cmake/Version.cmake.
struct Info
{
    /// The build label: one word of letters, digits and underscores.
    static common::String const asShortString;

    /// The label, "velora::audio" and the 40 hexadecimal digits of the source revision.
    static common::String const asString;
};

} // namespace velora::audio::version
