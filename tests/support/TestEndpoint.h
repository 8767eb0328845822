#pragma once

#include "audio/api/IAudioFormat.h"
#include "tests/support/Wait.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velora::test {

/// What `TestInput` and `TestOutput` share: a format, a record of the calls they get, and a script for their answers.
/// Operations go by their names, such as "open" or "write". Any thread may call anything.
class TestEndpoint
{
public:
    using Samples = std::vector<short>;
    using Calls = std::vector<std::string>;

    /// In order. "read" and "write" are only counted, and "getAudioFormat" and "getBufferCount" not even that.
    Calls calls() const;

    /// How many calls of that name have begun.
    int count(std::string const& operation) const;
    [[nodiscard]] bool waitFor(std::string const& operation, int calls = 1) const;

    /// From now on the operation gives that result; one that fails does nothing else.
    void setResult(std::string const& operation, common::ResultCode result);

    /// From now on `action` runs at the start of the operation, with no lock held. It may block, or announce.
    void during(std::string const& operation, std::function<void()> action);

protected:
    TestEndpoint(int sampleRate, int samplesPerChannel, int channelCount)
        : sampleRate_(sampleRate), samplesPerChannel_(samplesPerChannel), channelCount_(channelCount)
    {}

    ~TestEndpoint() = default;

    common::ResultCode createFormat_(audio::IAudioFormat*& format) const;

    /// Records the call, runs its action and gives its result.
    common::ResultCode called_(std::string const& operation);

    /// `condition` is evaluated under `mutex_`.
    template <class Condition>
    bool waitUntil_(Condition condition) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, condition);
    }

    int const sampleRate_;
    int const samplesPerChannel_;
    int const channelCount_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;

private:
    struct sOperation
    {
        int count = 0;
        common::ResultCode result = common::RC_OK;
        std::function<void()> action;
    };

    mutable std::map<std::string, sOperation> operations_;
    Calls calls_;
};

} // namespace velora::test
