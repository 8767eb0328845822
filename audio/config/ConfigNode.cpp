#include "audio/config/ConfigNode.h"

#include "common/MakeUnique.h"

namespace velora::audio::config {

ResultCode sNode::fail(char const* message, char const* detail, ResultCode result) const
{
    constexpr int kNoCode = 0;
    if (reporter != nullptr)
        reporter->reportError(context, kNoCode, detail, message);
    return result;
}

ResultCode readPlainValue(sNode const& node, sRules const& rules, int& value)
{
    if (!node.json.isNumber())
        return node.fail(kInvalidJsonObject);
    value = node.json.integer();
    if (value < rules.minimum)
        return node.fail("Minimal value constraint violated.");
    if (value > rules.maximum)
        return node.fail("Maximal value constraint violated.");
    return RC_OK;
}

ResultCode readPlainValue(sNode const& node, sRules const& /*rules*/, bool& value)
{
    common::JsonHandle const json = node.json;
    std::string_view const text = json.text();
    if (json.isBool())
        value = json.isTrue();
    else if (json.isNumber() && (json.integer() == 0 || json.integer() == 1))
        value = json.integer() == 1;
    else if (text == "false" || text == "true")
        value = text == "true";
    else
        return node.fail(json.isString() ? "Unknown bool value" : kInvalidJsonObject);
    return RC_OK;
}

ResultCode readPlainValue(sNode const& node, sRules const& rules, String& value)
{
    if (!node.json.isString() || (rules.isFileName && node.json.isReference()))
        return node.fail(kInvalidJsonObject);

    value = node.json.text();
    if (rules.isFileName && value.isValid()) {
        if (common::IConfigPath const* const configPath = node.context->getConfigPath())
            value = configPath->getFullPath(value);
    }
    return value.isValid() ? RC_OK : node.fail(kOutOfMemory);
}

ResultCode readPlainValue(sNode const& node, sRules const& /*rules*/, SRCFilterScope& value)
{
    if (!node.json.isString())
        return node.fail(kInvalidJsonObject);
    for (SRCFilterScope const scope :
         {SRC_FILTER_SCOPE_RECOGNITION, SRC_FILTER_SCOPE_AUDIBILITY, SRC_FILTER_SCOPE_PROJECT_SPECIFIC}) {
        if (std::string_view(node.json.text()) == toString(scope)) {
            value = scope;
            return RC_OK;
        }
    }
    return node.fail("Unknown enum element");
}

ResultCode readPlainValue(sNode const& node, sRules const& /*rules*/, std::unique_ptr<common::JsonStringValue>& value)
{
    ResultCode result = RC_OK;
    value = common::makeUnique<common::JsonStringValue>(node.json, node.callback, result);
    if (!value)
        return node.fail(kNoMemoryForCallback);
    return result == RC_OK ? RC_OK : node.fail("Initializing callback structure failed.", nullptr, result);
}

char const* readType(sNode const& object)
{
    common::JsonHandle const type(zqlink_cJSON_GetObjectItem(object.json.getJsonObject(), "type"));
    if (type.isString())
        return type.text();
    object.fail(type.isValid() ? "'type' invalid" : "No 'type'");
    return nullptr;
}

bool isCommentKey(std::string_view key)
{
    auto const startsWith = [key](std::string_view prefix) { return key.rfind(prefix, 0) == 0; };
    return key == "comment" || startsWith("REM_") || startsWith("#");
}

} // namespace velora::audio::config
