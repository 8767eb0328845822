#pragma once

#include "platform/core/Text.h"
#include "speechsrc/SpeechSrc.h"

namespace velora::speechsrc {

/// Where an instance's diagnostics go.
struct sLogTarget
{
    SrcLogConsumer consumer = nullptr;
    void const* userData = nullptr;
};

[[gnu::cold]] void srcCallLogConsumer(sLogTarget const& target, int line, eSrcLogLevel level, char const* format, ...)
    ZQ_PRINTF_FORMAT(4, 5);

} // namespace velora::speechsrc

#define SRC_REPORT(target, ...) ::velora::speechsrc::srcCallLogConsumer((target), __LINE__, SRC_LOG_INFO, __VA_ARGS__)

/// Each reports an error and yields `result`. The first has the result's name as its whole text; the second puts that
/// name before an explanation.
#define SRC_FAILURE(target, result) \
    (::velora::speechsrc::srcCallLogConsumer((target), __LINE__, SRC_LOG_ERROR, #result), (result))
#define SRC_REFUSAL(target, result, ...) \
    (::velora::speechsrc::srcCallLogConsumer((target), __LINE__, SRC_LOG_ERROR, #result ": " __VA_ARGS__), (result))
