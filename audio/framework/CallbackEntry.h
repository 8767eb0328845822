#pragma once

#include "audio/api/Common.h"
#include "audio/stream/ShutdownSync.h"
#include "common/logging/LogScopeBlock.h"

#include <optional>

namespace velora::audio {

/// What a callback adds to the error that a failed index check has logged itself.
enum class eBadIndexText
{
    None,
    NamesCheck, ///< "f(): checkInstanceAndSinkIndex() failed with result=RC_ERROR."
    ParamCheck, ///< "f(): param check failed."
    OutOfRange  ///< "index out of range on method f(...)"
};

/// How a module's callbacks begin. A module names the few sets that it uses, as constants.
struct sEntryRules
{
    ResultCode whenShutDown = RC_ERROR;
    eBadIndexText badIndexText = eBadIndexText::NamesCheck;
    common::logging::sTraceStyle const* trace = nullptr;
};

/// The preamble of a callback: the shutdown guard and the trace, both until the end of the scope, and the index check.
///
///     CallbackEntry const entry = enterSink_(__func__, sinkIndex);
///     if (!entry)
///         return entry.result();
class CallbackEntry
{
public:
    /// `indexCheck` is the result of the check that is named `checkName`.
    CallbackEntry(ShutdownSync& guard, common::logging::ILogModule const& log, char const* operation,
                  sEntryRules const& rules, ResultCode indexCheck, char const* checkName, int line = __builtin_LINE())
        : admission_(ScopedShutdownSync::enter(guard)), result_(admission_ ? indexCheck : rules.whenShutDown)
    {
        if (admission_ && rules.trace != nullptr && common::logging::ILogger::mayBeEnabled(rules.trace->level))
            trace_.emplace(log, operation, *rules.trace, line);
        if (admission_ && indexCheck != RC_OK)
            logBadIndex(log, operation, rules.badIndexText, finish(indexCheck), checkName);
    }

    /// True when the callback may do its work; otherwise it returns `result()`.
    explicit operator bool() const { return admission_ && result_ == RC_OK; }
    ResultCode result() const { return result_; }

    /// Puts the result into the exit trace and hands it back.
    ResultCode finish(ResultCode result) const { return trace_ ? trace_->finish(result) : result; }

    static void logBadIndex(common::logging::ILogModule const& log, char const* operation, eBadIndexText text,
                            ResultCode indexCheck = RC_ERROR, char const* checkName = "");

private:
    ScopedShutdownSync const admission_;
    ResultCode const result_;
    mutable std::optional<common::logging::LogScopeBlock> trace_;
};

} // namespace velora::audio
