#pragma once

#include "speechsrc/Filter.h"
#include "speechsrc/Resampler.h"

struct SrcHandle
{
    explicit SrcHandle(SrcConfig const& configuration)
        : config(configuration), log{configuration.logConsumer, configuration.logUserData}
    {}

    ~SrcHandle()
    {
        destroyRingbuffer(&ring);
        srcDestroyFilter(&externalFilter);
    }

    SrcHandle(SrcHandle const&) = delete;
    SrcHandle& operator=(SrcHandle const&) = delete;

    SrcConfig const config; ///< its filter buffer and name are gone after creation
    velora::speechsrc::sLogTarget const log;
    Ringbuffer* ring = nullptr;
    SrcFilter* externalFilter = nullptr;
    std::optional<velora::speechsrc::Resampler> resampler; ///< empty when the rates are equal
};

namespace velora::speechsrc {

/// `srcCreate` with a kernel of the caller's choice, which the processor must support.
eSrcResult createWithKernel(SrcHandle** handle, SrcConfig const* config, sKernel const& kernel);

} // namespace velora::speechsrc
