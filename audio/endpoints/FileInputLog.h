// Private to the sources of the file input.
#pragma once

#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

/// How each of its texts begins. A literal, so that the compiler still checks the formats.
#define FILE_INPUT "AudioInputFromFile::"

/// The result of a private step, called between its entry and exit traces: `TRACED(init_, (files))`.
#define TRACED(step, arguments) \
    ::velora::common::logging::LogScopeBlock(logModule_, FILE_INPUT #step).finish(step arguments)
