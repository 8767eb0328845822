/*
 * Writes the line that a callback adds to the log when its index check fails, in the wording that
 * its module has chosen through eBadIndexText. Only the NamesCheck wording uses the name and the
 * result of the check.
 */
#include "audio/framework/CallbackEntry.h"

#include "common/logging/Log.h"

namespace velora::audio {

void CallbackEntry::logBadIndex(common::logging::ILogModule const& log, char const* operation, eBadIndexText text,
                                ResultCode indexCheck, char const* checkName)
{
    switch (text) {
    case eBadIndexText::None:
        break;
    case eBadIndexText::NamesCheck:
        LOG_ERROR(log, "%s(): %s() failed with result=%s.", operation, checkName, toString(indexCheck));
        break;
    case eBadIndexText::ParamCheck:
        LOG_ERROR(log, "%s(): param check failed.", operation);
        break;
    case eBadIndexText::OutOfRange:
        LOG_ERROR(log, "index out of range on method %s(...)", operation);
        break;
    }
}

} // namespace velora::audio
