// From a path text, "provider" or "provider:end", to the source or sink that it names.
#include "audio/manager/AudioManagerImpl.h"
#include "audio/stream/AudioTools.h"

namespace velora::audio {
namespace {

/// Invalid when there is no memory.
String providerNameOf(String const& text)
{
    // "mic:left" has its delimiter at 3 and gives "mic"; "mic" has none and is returned whole;
    // ":left" gives an empty name.
    int const delimiter = text.indexOf(AudioModuleDelimiter);
    return delimiter < 0 ? text : text.subString(0, delimiter);
}

/// Points into `text`; empty when it names no end.
char const* endNameOf(String const& text)
{
    // The result lives no longer than `text`. For "mic:left" it points at "left"; for "mic:" it
    // points at the terminator, so that path is treated like plain "mic".
    int const delimiter = text.indexOf(AudioModuleDelimiter);
    return delimiter < 0 ? "" : text.printable() + delimiter + 1;
}

template <class Side>
ResultCode getOnlyEnd(typename Side::Provider const& provider, char const* providerName, typename Side::End const*& end)
{
    // Zero ends are refused just like two or more, so index 0 below exists whenever it is asked
    // for.
    if (int const count = (provider.*Side::kCount)(); count != 1)
        return Side::refuseAmbiguous(providerName, count);
    if ((provider.*Side::kByIndex)(0, end) != RC_OK || end == nullptr)
        return LOG_FAILURE(managerLog(), "%s(): %s provider \"%s\" has invalid %s.", Side::kResolver, Side::kEnd,
                           providerName, Side::kEnd);
    LOG_INFO(managerLog(), "%s(): got unique %s \"%s\"%sfrom %s provider \"%s\".", Side::kResolver, Side::kEnd,
             (end->*Side::kEndName)(), Side::kBeforeFrom, Side::kEnd, providerName);
    return RC_OK;
}

template <class Side>
ResultCode getNamedEnd(typename Side::Provider const& provider, char const* providerName, char const* endName,
                       typename Side::End const*& end)
{
    // The pointer is tested besides the result code, because the caller stores it in a connection
    // record and later reads the end's name through it.
    if ((provider.*Side::kByName)(endName, end) != RC_OK || end == nullptr)
        return LOG_FAILURE(managerLog(), "%s(): failed to retrieve %s \"%s\" from %s provider \"%s\".", Side::kResolver,
                           Side::kEnd, endName, Side::kEnd, providerName);
    LOG_INFO(managerLog(), "%s(): got %s \"%s\" from %s provider \"%s\".", Side::kResolver, Side::kEnd, endName,
             Side::kEnd, providerName);
    return RC_OK;
}

} // namespace

ResultCode AudioManagerImpl::getProviderNameFromPath_(AudioPath const& path, sPathProviders& names) const
{
    // Both indices below need the two elements that this test requires.
    if (mutexIsOpen_(__func__) || path.count() != 2)
        return RC_ERROR;
    names = {providerNameOf(path[sSourceSide::kPathIndex]), providerNameOf(path[sSinkSide::kPathIndex])};
    // A path such as ":left" fails here, because nothing stands before its delimiter.
    return toResult(!names.source.isEmpty() && !names.sink.isEmpty());
}

ResultCode AudioManagerImpl::getSourceFromPath_(AudioPath const& path, IAudioSource const*& source)
{
    // Not const, unlike `getProviderNameFromPath_`: resolving an end can create the module that
    // provides it.
    return resolve_<sSourceSide>(path, source);
}

ResultCode AudioManagerImpl::getSinkFromPath_(AudioPath const& path, IAudioSink const*& sink)
{
    return resolve_<sSinkSide>(path, sink);
}

template <class Side>
ResultCode AudioManagerImpl::resolve_(AudioPath const& path, typename Side::End const*& end)
{
    if (mutexIsOpen_(Side::kResolver))
        return RC_ERROR;
    // Cleared first, so a failure before the provider is asked leaves null and not an old pointer.
    end = nullptr;
    // Kept as a reference into `path`, because `endName` below points into this text. The
    // provider's name is a string of its own.
    String const& text = path[Side::kPathIndex];
    String const providerName = providerNameOf(text);
    auto const* const provider = providerName.isValid() ? findOrCreateProvider_<Side>(providerName) : nullptr;
    if (provider == nullptr)
        return RC_ERROR;

    char const* const endName = endNameOf(text);
    return *endName == '\0' ? getOnlyEnd<Side>(*provider, providerName.printable(), end)
                            : getNamedEnd<Side>(*provider, providerName.printable(), endName, end);
}

template <class Side>
typename Side::Provider const* AudioManagerImpl::findOrCreateProvider_(String const& name)
{
    ProviderTable<Side> const& table = providers_<Side>();
    if (table.contains(name)) {
        LOG_INFO(managerLog(), "%s(): found %s provider \"%s\".", Side::kResolver, Side::kEnd, name.printable());
        SharedPtr<IAudioModuleConfig> config;
        // This look-up serves the log alone. A name that is in the table but not among the
        // manager's instances was registered from outside; having no configuration is normal then,
        // so unknown names are not logged.
        if (findModuleInstance_(name) < 0 && getAudioModuleConfig(name, config, false) == RC_OK)
            LOG_INFO(managerLog(),
                     "module \"%s\" already registered externally, ignoring configuration for automated creation.",
                     name.printable());
    } else if (createModuleInstance_(name) == RC_OK && table.contains(name)) {
        // The constructor registers the module while `createModuleInstance_` has the mutex open.
        // The table is therefore asked again: a module that registered only on the other side does
        // not count as found here.
        LOG_INFO(managerLog(), "%s(): created audio module \"%s\".", Side::kResolver, name.printable());
    } else {
        LOG_ERROR(managerLog(),
                  "%s(): audio module \"%s\" is neither registered nor configured for automated creation.",
                  Side::kResolver, name.printable());
        return nullptr;
    }
    // Looked up only now, since in the created case the entry did not exist when the method began.
    return table.getFirst(name).getValue().provider;
}

} // namespace velora::audio
