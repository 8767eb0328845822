#include "audio/config/ConfigObject.h"

#include "common/logging/Log.h"
#include "common/logging/LogModule.h"

namespace velora::audio::config {

void logFailedClone(char const* className, common::SimpleJSONParsingErrorReporter const& reporter)
{
    LOG_ERROR(common::logging::LogModule(className), "%s", reporter.getErrors().printable());
}

} // namespace velora::audio::config
