// One JSON value on its way into a configuration object, and the readers of the plain kinds of value.
#pragma once

#include "audio/api/AudioTypes.h"
#include "common/config/JSONParsingErrorReporter.h"
#include "common/config/JsonStringValue.h"

#include <climits>
#include <memory>

namespace velora::audio::config {

constexpr char const* kInvalidJsonInput = "Invalid JSON input";
constexpr char const* kInvalidJsonObject = "Invalid JSON object";
constexpr char const* kOutOfMemory = "Out of memory";
constexpr char const* kNoMemoryForCallback = "Allocating callback structure failed.";

/// A JSON value, its place in the configuration, and whom to tell when it is wrong.
struct sNode
{
    common::IApplicationCallback* callback;
    common::IJSONParsingErrorReporter* reporter;
    common::IJSONParsingContext const* context;
    common::JsonHandle json;

    sNode child(common::IJSONParsingContext const& place, common::JsonHandle value) const
    {
        return {callback, reporter, &place, value};
    }

    /// Reports `message` for this value and returns `result`.
    ResultCode fail(char const* message, char const* detail = nullptr, ResultCode result = RC_ERROR) const;
};

/// What a key asks of its value beyond the type.
struct sRules
{
    bool isRequired = false;
    bool isFileName = false;
    int minimum = INT_MIN;
    int maximum = INT_MAX;
};

ResultCode readPlainValue(sNode const& node, sRules const& rules, int& value);
ResultCode readPlainValue(sNode const& node, sRules const& rules, bool& value);
ResultCode readPlainValue(sNode const& node, sRules const& rules, String& value);
ResultCode readPlainValue(sNode const& node, sRules const& rules, SRCFilterScope& value);
ResultCode readPlainValue(sNode const& node, sRules const& rules, std::unique_ptr<common::JsonStringValue>& value);

/// The "type" of a module's object; null, after a report, when it has none.
char const* readType(sNode const& object);

bool isCommentKey(std::string_view key);

} // namespace velora::audio::config
