// All that tells the source side of the registry and of path resolution from the sink side.
#pragma once

#include "audio/manager/ManagerLog.h"
#include "audio/manager/Scenario.h"

namespace velora::audio {

// Declared ahead because each side names the other as its `Opposite`.
struct sSinkSide;

// Used only as a template argument, as in `resolve_<sSourceSide>`. Both sides must offer the same
// member names with matching meanings, or the shared templates stop compiling for one of them.
struct sSourceSide
{
    using Provider = IAudioSourceProvider;
    using End = IAudioSource;
    using Opposite = sSinkSide;

    static constexpr char const* kEnd = "source";
    // Stands in log texts for the method's name, because `__func__` inside the shared template
    // would give that of the template.
    static constexpr char const* kResolver = "getSourceFromPath_";
    static constexpr char const* kUseTest = "sourceProviderIsPrepared_";
    // Fills the gap between the end's name and "from" in the log line of `getOnlyEnd`, whose
    // format has no space there.
    static constexpr char const* kBeforeFrom = " ";
    // A path holds its source text at 0 and its sink text at 1.
    static constexpr int kPathIndex = 0;

    static constexpr auto kCount = &Provider::getNumSources;
    static constexpr auto kByIndex = &Provider::getAudioSource;
    static constexpr auto kByName = &Provider::getAudioSourceByName;
    // Asked of a source provider about a sink provider. `register_` takes it from the opposite
    // side of the one being registered.
    static constexpr auto kKnowsOtherHalf = &Provider::isSinkProviderKnown;
    static constexpr auto kEndName = &End::getSourceName;
    static constexpr auto kProvidersOfScenario = &sPreparedScenario::sourceProviders;

    // The count is unused but keeps the signature equal to that of the sink side, so `getOnlyEnd`
    // can call either.
    static ResultCode refuseAmbiguous(char const* provider, int /*count*/)
    {
        return LOG_FAILURE(
            managerLog(),
            "getSourceFromPath_(): source provider \"%s\" has more than one source -> ambiguous configuration.",
            provider);
    }
};

struct sSinkSide
{
    using Provider = IAudioSinkProvider;
    using End = IAudioSink;
    using Opposite = sSourceSide;

    static constexpr char const* kEnd = "sink";
    static constexpr char const* kResolver = "getSinkFromPath_";
    static constexpr char const* kUseTest = "sinkProviderIsPrepared_";
    static constexpr char const* kBeforeFrom = "";
    static constexpr int kPathIndex = 1;

    static constexpr auto kCount = &Provider::getNumSinks;
    static constexpr auto kByIndex = &Provider::getAudioSink;
    static constexpr auto kByName = &Provider::getAudioSinkByName;
    static constexpr auto kKnowsOtherHalf = &Provider::isSourceProviderKnown;
    static constexpr auto kEndName = &End::getSinkName;
    static constexpr auto kProvidersOfScenario = &sPreparedScenario::sinkProviders;

    static ResultCode refuseAmbiguous(char const* provider, int count)
    {
        return LOG_FAILURE(managerLog(),
                           "getSinkFromPath_(): sink provider \"%s\" has %i sinks -> ambiguous configuration.",
                           provider, count);
    }
};

} // namespace velora::audio
