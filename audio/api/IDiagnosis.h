#pragma once

#include "audio/api/Common.h"

namespace velora::audio {

class IDiagnosis
{
public:
    IDiagnosis() = delete;

    /// The version of the speech enhancement engine. Any thread may ask; it needs no manager and creates none.
    static ResultCode getVersion(String& version);
};

} // namespace velora::audio
