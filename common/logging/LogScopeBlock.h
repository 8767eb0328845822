#pragma once

#include "common/logging/ILogger.h"

#include <optional>

namespace velora::common::logging {

/// How a scope's entry and exit are worded: each text is the subject and a suffix.
struct sTraceStyle
{
    LogLevel level;
    char const* entry;
    char const* exit;
    char const* beforeResult = " (rc=";
    char const* afterResult = ")";
};

/// "open(): ->" and "open(): <-", or "open(): <- (rc=RC_OK)" after `finish()`.
inline constexpr sTraceStyle kTraceCall{LL_INFO, "(): ->", "(): <-"};

/// "requestAudioChunk() ->" and "requestAudioChunk() <-", for what runs once per chunk.
inline constexpr sTraceStyle kTraceChunk{LL_CHUNK, "() ->", "() <-"};

/// " Constructor called" and " Constructor finished", with the subject " Constructor" or " Destructor".
inline constexpr sTraceStyle kTraceLifetime{LL_INFO, " called", " finished"};

/// Logs the entry to a scope and the exit from it. The module, the subject and the style must outlive it.
class LogScopeBlock
{
public:
    LogScopeBlock(ILogModule const& module, char const* subject, sTraceStyle const& style = kTraceCall,
                  int line = __builtin_LINE())
        : module_(module), subject_(subject), style_(style), line_(line)
    {
        if (ILogger::mayBeEnabled(style_.level))
            log_(style_.entry);
    }

    ~LogScopeBlock()
    {
        if (ILogger::mayBeEnabled(style_.level))
            log_(style_.exit);
    }

    LogScopeBlock(LogScopeBlock const&) = delete;
    LogScopeBlock& operator=(LogScopeBlock const&) = delete;

    /// Puts the result into the exit text and hands it back: `return trace.finish(start_());`
    ResultCode finish(ResultCode result)
    {
        result_ = result;
        return result;
    }

private:
    void log_(char const* suffix) const;

    ILogModule const& module_;
    char const* const subject_;
    sTraceStyle const& style_;
    int const line_;
    std::optional<ResultCode> result_;
};

} // namespace velora::common::logging
