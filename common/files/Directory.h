#pragma once

#include "common/text/String.h"

namespace velora::common {

class Directory
{
public:
    static bool exists(String const& path);

    /// The working directory of the process; invalid on failure.
    static String getCurrent();
};

} // namespace velora::common
