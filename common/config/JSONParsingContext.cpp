/*
 * Builds a path by recursion from the root down, and finds the nearest configuration path upwards.
 */
#include "common/config/JSONParsingContext.h"

namespace velora::common {

String JSONParsingContext::getPath() const
{
    String const above = parent_ != nullptr ? parent_->getPath() : String();
    if (index_)
        return above + String::format("[%i]", *index_);
    // Under the root key "." no second dot is added: "a" gives ".a", and "b" below it ".a.b".
    if (parent_ != nullptr)
        return above + (above == kRootKey ? "" : ".") + key_;

    String const objectPath = configPath_ != nullptr ? configPath_->getObjectPath() : String();
    return objectPath.isEmpty() ? key_ : objectPath;
}

IConfigPath const* JSONParsingContext::getConfigPath() const
{
    return configPath_ == nullptr && parent_ != nullptr ? parent_->getConfigPath() : configPath_;
}

} // namespace velora::common
