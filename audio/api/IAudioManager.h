#pragma once

#include "audio/api/Common.h"

namespace velora::common {
class IConfiguration;
}

namespace velora::audio {

class IAudioInput;
class IAudioOutput;

/// The one audio manager of the process: it is configured once, and then builds and runs named scenarios.
///
/// Any thread may call any operation, and every failure is logged with its reason. Only the four announcements may
/// be called from inside a callback of the library. Each of the others, called from a callback that one of them makes
/// on its own thread, fails at once and changes nothing; called on another thread, it waits for the one under way.
class IAudioManager
{
public:
    /// Creates the manager on first use; null only when there is no memory.
    static IAudioManager* getInstance();

    /// Deactivates every scenario and destroys the modules that the manager created, and then the manager. It fails,
    /// keeping the manager, while an input, output or module of the host is still registered. No other thread may be
    /// using the manager.
    static ResultCode deleteInstance();

    /// The library's build label, and the version of each component that it runs on. Needs no instance.
    static ResultCode getVersions(String& version, Array<String>& componentVersions);

    /// Makes an input or output of the host a module of that name. It stays the host's, and must live until it is
    /// removed; removal first ends the scenarios that use it.
    virtual ResultCode addAudioInput(char const* name, IAudioInput const* input) = 0;
    virtual ResultCode removeAudioInput(char const* name) = 0;
    virtual ResultCode addAudioOutput(char const* name, IAudioOutput const* output) = 0;
    virtual ResultCode removeAudioOutput(char const* name) = 0;

    /// One more package can be read from the input.
    virtual ResultCode announceNewData(IAudioInput const* input) = 0;

    /// The input has announced the last package of its stream.
    virtual ResultCode announceEndOfData(IAudioInput const* input) = 0;

    /// The output has finished with its oldest chunk. `timeStamp` is when that was played; negative means now.
    virtual ResultCode announceProcessedData(IAudioOutput const* output, long long timeStamp) = 0;

    /// Accepted once. The manager keeps what it needs, so `configuration` may go afterwards.
    virtual ResultCode configure(common::IConfiguration const* configuration) = 0;

    /// Creates the scenarios' modules and plans their connections ahead of time, so that activation is quick. A name
    /// that fails does not stop the others.
    virtual ResultCode prepareScenarios(Array<String> const& names) = 0;

    /// Undoes a preparation, and destroys the modules that no prepared scenario needs any more.
    virtual ResultCode unPrepareScenarios(Array<String> const& names) = 0;

    /// Connects the scenario's paths, preparing it first if need be. Active scenarios may share a path, but no source
    /// or sink can have two partners. A failure leaves nothing connected for this scenario.
    virtual ResultCode activateScenario(char const* name) = 0;

    /// Disconnects the paths that no other active scenario uses, and undoes a preparation that activation made. After
    /// a failure the scenario counts as active, and a second call finishes the job.
    virtual ResultCode deActivateScenario(char const* name) = 0;

    // Hosts are built against the table of the operations above and the destructor, in that order, so the destructor
    // stays where it is and a new operation comes after it.
protected:
    virtual ~IAudioManager() = default;

public:
    /// Like `announceProcessedData`, for a chunk that the output could not play, as when its device is lost: it goes
    /// back as aborted.
    virtual ResultCode announceLostData(IAudioOutput const* output, long long timeStamp) = 0;
};

} // namespace velora::audio
