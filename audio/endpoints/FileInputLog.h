// Private to the sources of the file input.
#pragma once

#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

/// How each of its texts begins. A literal, so that the compiler still checks the formats.
#define FILE_INPUT "AudioInputFromFile::"
