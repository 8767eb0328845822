#pragma once

#include "audio/api/Common.h"

#include <stdexcept>
#include <string>

namespace dialogue {

/// The library reports a failure as a result, with the reason in its log. This host makes an exception of it, but never
/// inside a call from the library.
inline void require(velora::audio::ResultCode result, std::string const& action)
{
    if (result != velora::audio::RC_OK)
        throw std::runtime_error("cannot " + action);
}

} // namespace dialogue
