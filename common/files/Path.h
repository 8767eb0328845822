#pragma once

#include "common/text/String.h"

namespace velora::common {

/// Works on the text of paths alone, so the files need not exist. An invalid path gives an invalid result.
class Path
{
public:
    static bool isAbsolutePath(String const& path);

    /// `file` as seen from `directory`; an absolute `file` stays as it is. Fails for an empty `file`.
    static ResultCode getFullFilePath(String const& directory, String const& file, String& fullPath);

    /// Without repeated separators, "." steps and the ".." steps that have a step before them to cancel.
    static String getCanonicPath(String const& path);

    /// The folder that holds `path`; "." for a bare name.
    static String getDirectory(String const& path);
};

} // namespace velora::common
