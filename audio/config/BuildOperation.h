#pragma once

#include "audio/api/Common.h"
#include "common/config/JsonHandle.h"

namespace velora::common {
class IApplicationCallback;
class IJSONParsingContext;
class IJSONParsingErrorReporter;
} // namespace velora::common

namespace velora::audio {

/// The form of every operation of a configuration's `IBuilder`. It builds a new object from the JSON and hands it to
/// the caller, or reports why it cannot and leaves `built` alone. The callback and the reporter may be null.
template <class Interface>
using BuildOperation = ResultCode(common::IApplicationCallback* callback, common::IJSONParsingErrorReporter* reporter,
                                  common::IJSONParsingContext const* context, common::JsonHandle json,
                                  Interface*& built) const;

} // namespace velora::audio
