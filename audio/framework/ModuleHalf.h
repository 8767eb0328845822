// The one body of the consumer and the producer base. Private to this folder.
#pragma once

#include "audio/framework/ManagerAccess.h"
#include "audio/stream/AudioFormat.h"
#include "common/MakeUnique.h"
#include "common/logging/Log.h"

namespace velora::audio::half {

using common::logging::LogModule;

/// The words in which the texts of the two halves differ.
struct sWords
{
    char const* end;   ///< "sink"
    char const* title; ///< "Sink"
};

/// Names the log, unless the derived module has, and stores the instance name.
inline ResultCode setNames(LogModule& log, char const* className, char const* name, String& instanceName)
{
    instanceName = name;
    if (log.getName().isEmpty())
        log.setName(className, instanceName);
    if (instanceName.isValid())
        return RC_OK;
    LOG_ERROR(log, " Con: unable to store instance name.");
    return RC_OUT_OF_MEMORY;
}

/// Creates one end for each name. The ends that exist after a failure are in `ends`, for `deleteEnds`.
template <class End, class Callback>
ResultCode createEnds(LogModule const& log, sWords const& words, String const& instanceName, Array<String> const& names,
                      Array<AudioFormat> const& formats, Callback* callback, Array<End*>& ends,
                      Array<AudioFormat>& endFormats)
{
    if (!names.isValid())
        return LOG_FAILURE(log, " Con: %sNames array is invalid", words.end);
    if (!formats.isValid())
        return LOG_FAILURE(log, " Con: audioFormat%ss array is invalid", words.title);
    if (names.count() != formats.count())
        return LOG_FAILURE(log, " Con: count of %ss doesn't match given count of audio formats", words.end);
    if (!ends.isEmpty())
        return RC_ERROR;

    // A copy of our own, so that changing a format later never allocates.
    endFormats.clear();
    endFormats.appendAll(formats.count(), formats.data());
    if (!endFormats.isValid())
        return LOG_FAILURE(log, " Con: audioFormat%ss_.reserve() failed", words.title);
    ends.reserve(names.count());
    if (!ends.isValid())
        return LOG_FAILURE(log, " Con: %sCtrlArray_.reserve() failed", words.end);

    for (String const& name : names) {
        if (!name.isValid())
            return RC_ERROR;
        auto end = common::makeChecked<End>(instanceName, name, ends.count(), callback);
        if (!end) {
            LOG_ERROR(log, " Con: creation of internal %s object failed.", words.end);
            return RC_OUT_OF_MEMORY;
        }
        ends.append(end.release());
    }
    return RC_OK;
}

template <class End>
void deleteEnds(Array<End*> const& ends)
{
    for (End const* end : ends)
        delete end;
}

template <class Provider>
ResultCode join(LogModule const& log, sWords const& words, String const& instanceName, Provider const* provider,
                bool& registered)
{
    ResultCode const rc = registerProvider(instanceName.c_str(), provider);
    registered = rc == RC_OK;
    if (!registered)
        LOG_ERROR(log, " Con: register%sProvider() failed.", words.title);
    return rc;
}

template <class Provider, class End>
void leave(String const& instanceName, Provider const* provider, bool& registered, Array<End*> const& ends)
{
    // The module is about to go, so a neighbour that fails its disconnection must not keep it in the registry.
    if (std::exchange(registered, false) && unregisterProvider(instanceName.c_str(), provider) != RC_OK)
        unregisterProvider(instanceName.c_str(), provider);
    for (End const* end : ends)
        end->waitForCalls();
}

/// Says why an index check failed.
inline ResultCode refuseIndex(LogModule const& log, sWords const& words, bool instanceValid, int index)
{
    if (!instanceValid)
        return LOG_FAILURE(log, "checkInstanceAnd%sIndex(): instance is not valid", words.title);
    return LOG_FAILURE(log, "%s index (%d) out of range", words.title, index);
}

template <class End, class Interface>
ResultCode findEnd(LogModule const& log, sWords const& words, Array<End*> const& ends, char const* name,
                   char const* (Interface::*getName)() const, Interface const*& found)
{
    for (Interface const* end : ends) {
        if (Vantrel_PAL_strcmp(name, (end->*getName)()) == 0) {
            found = end;
            return RC_OK;
        }
    }
    return LOG_FAILURE(log, "getAudio%sByName: Audio %s not found.", words.title, words.end);
}

} // namespace velora::audio::half
