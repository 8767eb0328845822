#include "common/config/JsonStringValue.h"

namespace velora::common {

JsonStringValue::JsonStringValue(JsonHandle const& json, IApplicationCallback* callback, ResultCode& result)
    : callback_(callback), asksApplication_(json.isObject())
{
    JsonHandle const text = asksApplication_ ? json.member("callback") : json;
    text_ = text.text();
    if (!text.isString())
        result = RC_ERROR;
    else if (!text_.isValid())
        result = RC_OUT_OF_MEMORY;
}

ResultCode JsonStringValue::getValue(String& value) const
{
    if (!asksApplication_) {
        value = text_;
        return RC_OK;
    }

    String supplied;
    if (callback_ == nullptr || callback_->getValue(text_, supplied) != RC_OK || !supplied.isValid())
        return RC_ERROR;
    value = supplied;
    return RC_OK;
}

} // namespace velora::common
