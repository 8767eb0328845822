#include "common/logging/LogScopeBlock.h"

#include "common/logging/Log.h"

namespace velora::common::logging {

void LogScopeBlock::log_(char const* suffix) const
{
    if (!isEnabled(module_, style_.level))
        return;
    if (result_)
        logFormatted(module_, style_.level, line_, "%s%s%s%s%s", subject_, suffix, style_.beforeResult,
                     toString(*result_), style_.afterResult);
    else
        logFormatted(module_, style_.level, line_, "%s%s", subject_, suffix);
}

} // namespace velora::common::logging
