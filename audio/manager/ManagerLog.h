#pragma once

#include "common/Immortal.h"
#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

namespace velora::audio {

using common::logging::LL_API;
using common::logging::LL_REGISTRATION;
using common::logging::LogScopeBlock;

inline constexpr common::logging::sTraceStyle kTraceApi{LL_API, "(): called.", "(): finished."};
inline constexpr common::logging::sTraceStyle kTraceRegistration{LL_REGISTRATION, "(): called.", "(): finished."};

/// All parts of the manager log under one name, also while there is no instance.
inline common::logging::LogModule const& managerLog()
{
    static common::Immortal<common::logging::LogModule> log("velora.audio.AudioManagerImpl");
    return *log;
}

} // namespace velora::audio
