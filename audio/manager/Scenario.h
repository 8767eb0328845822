// The manager's records of what is prepared. They are counted objects, so an operation that holds one may release the
// manager's mutex and call a module, whatever becomes of the manager's lists meanwhile.
#pragma once

#include "audio/framework/Providers.h"
#include "common/containers/Ref.h"
#include "common/containers/RefCountedObject.h"

#include <cstdint>

namespace velora::audio {

using common::Ref;

/// One pair of ends, shared by all prepared scenarios that join them.
struct sConnection final : common::RefCountedObject
{
    IAudioSource const* source = nullptr;
    IAudioSink const* sink = nullptr;
    String sourceProviderName;
    String sinkProviderName;
    int activeUseCount = 0;
    int preparedUseCount = 0;

    /// Its disconnection failed and has to be repeated. It still blocks its ends, but carries no audio.
    bool isBroken = false;
};

struct sScenarioPath
{
    Ref<sConnection> connection;

    /// This scenario is one of the connection's `activeUseCount`. A deactivation that is repeated gives up only what
    /// the scenario still holds.
    bool isHeld = false;
};

/// One preparation. A name that is prepared twice has two, and the host's calls mean the later one.
struct sPreparedScenario final : common::RefCountedObject
{
    String name;
    std::uint64_t serial = 0; ///< grows with each preparation
    bool isActive = false;
    bool explicitlyPrepared = true;
    Array<String> sourceProviders;
    Array<String> sinkProviders;

    /// In connect order. Never copied, so that changing an element needs no memory.
    Array<sScenarioPath> connections;
};

} // namespace velora::audio
