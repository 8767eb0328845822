#pragma once

#include "common/config/IApplicationCallback.h"
#include "common/config/JsonHandle.h"

namespace velora::common {

/// A text that is written either as a JSON string or as `{"callback": "<key>"}`. It does not refer to the JSON tree.
class JsonStringValue
{
public:
    /// Sets `result` for every other form. `callback` may be null, and must outlive the value otherwise.
    JsonStringValue(JsonHandle const& json, IApplicationCallback* callback, ResultCode& result);
    virtual ~JsonStringValue() = default;

    /// Leaves `value` alone, and fails, when the application has none to give.
    virtual ResultCode getValue(String& value) const;

private:
    IApplicationCallback* const callback_;
    bool const asksApplication_;
    String text_; ///< the value, or the key to ask for
};

} // namespace velora::common
