// The names of the common library that the whole audio library uses.
#pragma once

#include "common/ResultCode.h"
#include "common/containers/Array.h"
#include "common/containers/SharedPtr.h"
#include "common/text/String.h"

namespace velora::audio {

using common::Array;
using common::RC_ERROR;
using common::RC_OK;
using common::RC_OUT_OF_MEMORY;
using common::ResultCode;
using common::SharedPtr;
using common::String;
using common::toResult;
using common::toString;

/// Time stamps are readings of the platform's millisecond clock, which has 32 bits and wraps; every one is a time, 0
/// included, and this value alone means "not set".
constexpr long long kNoTimeStamp = -1;

} // namespace velora::audio
