/*
 * Appends each report to one growing string, with the context's path in front where there is one.
 */
#include "common/config/JSONParsingErrorReporter.h"

namespace velora::common {

void SimpleJSONParsingErrorReporter::reportError(IJSONParsingContext const* context, int /*code*/, char const* detail,
                                                 char const* message)
{
    // The separator goes before every report but the first, so none trails.
    if (!errors_.isEmpty())
        errors_.append("; ");
    if (context != nullptr)
        errors_.append(context->getPath()).append(": ");
    errors_.append(message);
    if (detail != nullptr)
        errors_.append(String::format(" (%s)", detail));
}

} // namespace velora::common
