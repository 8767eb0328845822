// How the manager sees a module, its own or the host's: as a named, indexed set of sinks, of sources, or of both.
//
// The manager calls these with its mutex held. A failing look-up leaves its output untouched, and a provider that is
// not initialised has -1 ends.
#pragma once

#include "audio/stream/IAudioSink.h"
#include "audio/stream/IAudioSource.h"

namespace velora::audio {

class IAudioSourceProvider;

class IAudioSinkProvider
{
public:
    virtual ~IAudioSinkProvider() = default;
    virtual ResultCode getAudioSink(int sinkIndex, IAudioSink const*& sink) const = 0;
    virtual ResultCode getAudioSinkByName(char const* name, IAudioSink const*& sink) const = 0;
    virtual int getNumSinks() const = 0;

    /// True only for the other half of the same module, which may then register under the same name.
    virtual bool isSourceProviderKnown(IAudioSourceProvider const* provider) const = 0;
};

class IAudioSourceProvider
{
public:
    virtual ~IAudioSourceProvider() = default;
    virtual ResultCode getAudioSource(int sourceIndex, IAudioSource const*& source) const = 0;
    virtual ResultCode getAudioSourceByName(char const* name, IAudioSource const*& source) const = 0;
    virtual int getNumSources() const = 0;

    /// True only for the other half of the same module, which may then register under the same name.
    virtual bool isSinkProviderKnown(IAudioSinkProvider const* provider) const = 0;
};

} // namespace velora::audio
