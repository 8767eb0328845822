#include "audio/config/ConfigObject.h"

#include "common/logging/Log.h"
#include "common/logging/LogModule.h"

namespace velora::audio::config {

void CloneReporter::reportError(common::IJSONParsingContext const* context, int code, char const* detail,
                                char const* message)
{
    std::string_view const text = message;
    outOfMemory_ = outOfMemory_ || text == kOutOfMemory || text == kNoMemoryForCallback;
    reports_.reportError(context, code, detail, message);
}

ResultCode CloneReporter::fail(char const* className, ResultCode result) const
{
    LOG_ERROR(common::logging::LogModule(className), "%s", reports_.getErrors().printable());
    return outOfMemory_ ? RC_OUT_OF_MEMORY : result;
}

} // namespace velora::audio::config
