#pragma once

#include "audio/stream/IAudioChunk.h"
#include "common/logging/LogModule.h"
#include "common/threads/Mutex.h"

namespace velora::audio {

/// What the sink end and the source end have in common: a name, a log and the lock that serialises fetches.
class ConnectionEnd
{
protected:
    /// The words in which the texts of the two ends differ.
    struct sRole
    {
        char const* logName;
        char const* self;
        char const* partner;
        char const* callback;
    };

    ConnectionEnd(sRole const& role, String const& moduleName, String name, int index, bool hasCallback,
                  ResultCode& result);
    ~ConnectionEnd();

    /// Each logs its error for `operation` and returns `answer`.
    template <class Answer>
    Answer notConnected_(char const* operation, Answer answer) const
    {
        logNotConnected_(operation);
        return answer;
    }

    template <class Answer>
    Answer noCallback_(char const* operation, Answer answer) const
    {
        logNoCallback_(operation);
        return answer;
    }

    /// Dumps the samples of a chunk that passes, if raw audio is logged.
    void dump_(char const* operation, IAudioChunk const& chunk) const;

    /// Held during a fetch and while the connection changes, so that neither happens in the middle of the other.
    mutable common::Mutex mutex_;
    common::logging::LogModule logModule_;
    String const name_;
    int const index_;

private:
    void logNotConnected_(char const* operation) const;
    void logNoCallback_(char const* operation) const;

    sRole const& role_;
};

} // namespace velora::audio
