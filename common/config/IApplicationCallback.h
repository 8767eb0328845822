#pragma once

#include "common/text/String.h"

namespace velora::common {

/// Supplies the settings that only the running host knows. A configuration asks for one with `{"callback": "<key>"}`.
class IApplicationCallback
{
public:
    virtual ~IApplicationCallback() = default;

    /// RC_OK when there is a value. Called each time the setting is used, on the thread that uses it, so it must not
    /// call into the library.
    virtual ResultCode getValue(String const& key, String& value) = 0;
};

} // namespace velora::common
