// One line per message. The arguments are evaluated only when the level is on.
//
// Some of these names are taken by <syslog.h>, so no header that a host includes may include this one.
#pragma once

#include "common/logging/ILogger.h"

namespace velora::common::logging {

inline bool isEnabled(ILogModule const& module, LogLevel level)
{
    return ILogger::mayBeEnabled(level) && ILogger::getInstance()->isEnabled(module, level);
}

[[gnu::cold]] void logFormatted(ILogModule const& module, LogLevel level, int line, char const* format, ...)
    ZQ_PRINTF_FORMAT(4, 5);

} // namespace velora::common::logging

#define LOG_AT(module, level, ...)                                                           \
    (::velora::common::logging::isEnabled((module), (level))                                 \
         ? ::velora::common::logging::logFormatted((module), (level), __LINE__, __VA_ARGS__) \
         : void())

#define LOG_ERROR(module, ...) LOG_AT(module, ::velora::common::logging::LL_ERROR, __VA_ARGS__)
#define LOG_WARNING(module, ...) LOG_AT(module, ::velora::common::logging::LL_WARNING, __VA_ARGS__)
#define LOG_INFO(module, ...) LOG_AT(module, ::velora::common::logging::LL_INFO, __VA_ARGS__)

/// Logs an error and yields RC_ERROR: `return LOG_FAILURE(logModule_, "open(): no device.");`
#define LOG_FAILURE(module, ...) (LOG_ERROR(module, __VA_ARGS__), ::velora::common::RC_ERROR)

/// Logs an error when `call` fails. The format's last conversion is a %s that receives the result's text.
#define LOG_IF_FAILED(module, call, ...)                                                               \
    do {                                                                                               \
        if (::velora::common::ResultCode const failure_ = (call); failure_ != ::velora::common::RC_OK) \
            LOG_ERROR(module, __VA_ARGS__, toString(failure_));                                        \
    } while (false)

/// The same, and then returns the failure.
#define RETURN_IF_FAILED(module, call, ...)                                                            \
    do {                                                                                               \
        if (::velora::common::ResultCode const failure_ = (call); failure_ != ::velora::common::RC_OK) \
            return LOG_ERROR(module, __VA_ARGS__, toString(failure_)), failure_;                       \
    } while (false)
