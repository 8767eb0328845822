#include "tests/support/TestOutput.h"

#include "audio/api/IAudioManager.h"

#include <gtest/gtest.h>

namespace velora::test {

using audio::IAudioManager;
using common::RC_OK;
using common::ResultCode;

/// Marks a call that must not overlap another.
class TestOutput::Exclusive
{
public:
    explicit Exclusive(TestOutput& output) : inCall_(output.inCall_)
    {
        EXPECT_FALSE(inCall_.exchange(true)) << "calls into the output overlap";
    }

    ~Exclusive() { inCall_ = false; }

private:
    std::atomic<bool>& inCall_;
};

TestOutput::TestOutput(std::string name, int sampleRate, int samplesPerChannel, int channelCount, int bufferCount)
    : TestEndpoint(sampleRate, samplesPerChannel, channelCount),
      registeredName_(std::move(name)),
      bufferCount_(bufferCount)
{
    if (!registeredName_.empty() &&
        IAudioManager::getInstance()->addAudioOutput(registeredName_.c_str(), this) != RC_OK)
        ADD_FAILURE() << "cannot add the output " << std::exchange(registeredName_, {});
}

TestOutput::~TestOutput()
{
    if (!registeredName_.empty())
        remove();
}

ResultCode TestOutput::remove()
{
    return IAudioManager::getInstance()->removeAudioOutput(std::exchange(registeredName_, {}).c_str());
}

ResultCode TestOutput::play(long long playTime)
{
    return waitUntil_([this] { return held_ > 0; }) && takeHeld_() ? announce_(playTime) : common::RC_ERROR;
}

int TestOutput::heldCount() const
{
    std::lock_guard const lock(mutex_);
    return held_;
}

std::vector<TestOutput::Samples> TestOutput::chunks() const
{
    std::lock_guard const lock(mutex_);
    return chunks_;
}

TestOutput::Samples TestOutput::samples() const
{
    Samples joined;
    for (Samples const& chunk : chunks())
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    return joined;
}

bool TestOutput::waitForChunks(int count) const
{
    return waitUntil_([&] { return static_cast<int>(chunks_.size()) >= count; });
}

ResultCode TestOutput::close()
{
    Exclusive const call(*this);
    ResultCode const rc = called_("close");
    std::lock_guard const lock(mutex_);
    held_ = 0;
    return rc;
}

ResultCode TestOutput::write(common::Array<short> const& samples)
{
    Exclusive const call(*this);
    if (ResultCode const rc = called_("write"); rc != RC_OK)
        return rc;

    bool const hold = hold_;
    {
        std::lock_guard const lock(mutex_);
        EXPECT_LT(held_, bufferCount_) << "more chunks are written than the output can hold";
        chunks_.emplace_back(samples.begin(), samples.end());
        held_ += hold ? 1 : 0;
        changed_.notify_all();
    }
    if (!hold)
        announce_(audio::kNoTimeStamp);
    return RC_OK;
}

ResultCode TestOutput::abort()
{
    Exclusive const call(*this);
    ResultCode const rc = called_("abort");
    while (rc == RC_OK && takeHeld_())
        announce_(audio::kNoTimeStamp);

    // The wrapper takes back whatever is left.
    std::lock_guard const lock(mutex_);
    held_ = 0;
    return rc;
}

ResultCode TestOutput::endOfData()
{
    Exclusive const call(*this);
    return called_("endOfData");
}

bool TestOutput::takeHeld_()
{
    std::lock_guard const lock(mutex_);
    bool const any = held_ > 0;
    held_ -= any ? 1 : 0;
    return any;
}

ResultCode TestOutput::announce_(long long playTime) const
{
    return IAudioManager::getInstance()->announceProcessedData(this, playTime);
}

} // namespace velora::test
