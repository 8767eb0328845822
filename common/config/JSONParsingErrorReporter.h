#pragma once

#include "common/config/JSONParsingContext.h"

namespace velora::common {

class IJSONParsingErrorReporter
{
public:
    /// `context` and `detail` may be null. No argument lasts beyond the call.
    virtual void reportError(IJSONParsingContext const* context, int code, char const* detail, char const* message) = 0;
    virtual ~IJSONParsingErrorReporter() = default;
};

/// Collects the reports in one line: `path: message (detail); path: message`.
class SimpleJSONParsingErrorReporter final : public IJSONParsingErrorReporter
{
public:
    void reportError(IJSONParsingContext const* context, int code, char const* detail, char const* message) override;

    /// Always valid: reports that found no memory are replaced by a text that says so.
    String getErrors() const { return errors_.isValid() ? errors_ : StringConst("Out of memory"); }

private:
    String errors_;
};

} // namespace velora::common
