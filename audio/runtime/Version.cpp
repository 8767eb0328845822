#include "audio/runtime/Version.h"

// Generated. No other file includes it, so a new revision recompiles only this one.
#include "BuildIdentity.h"

namespace velora::audio::version {

common::String const Info::asShortString = common::StringConst(ZQ_BUILD_LABEL);
common::String const Info::asString = common::StringConst(ZQ_BUILD_LABEL " velora::audio " ZQ_REVISION);

} // namespace velora::audio::version
