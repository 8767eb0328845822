#pragma once

#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

namespace velora::test {

/// The "module_config" of a distributor "split".
inline std::string distributor(std::string const& keys)
{
    return R"({"name": "split", "type": "AudioStreamDistributor", )" + keys + '}';
}

/// The "module_config" of a segmentation "cut". Each of `keys` begins with a comma.
inline std::string segmentation(std::string const& keys = "")
{
    return R"({"name": "cut", "type": "AudioSegmentationModule")" + keys + '}';
}

/// A consumer that lets the test act at the end of its next announcement of a kind, which is in the middle of a pass or
/// an abort.
class HookedConsumer : public TestConsumer
{
public:
    using TestConsumer::TestConsumer;
    ~HookedConsumer() override { leaveScenarios(); }

    std::function<void()> onChunks;
    std::function<void()> onClose;
    std::function<void()> onAbort;

    common::ResultCode announceChunksAvailable(int index) override
    {
        return after_(TestConsumer::announceChunksAvailable(index), onChunks);
    }

    common::ResultCode announceSourceClosed(int index) override
    {
        return after_(TestConsumer::announceSourceClosed(index), onClose);
    }

    common::ResultCode requestAbortProcessing(int index) override
    {
        return after_(TestConsumer::requestAbortProcessing(index), onAbort);
    }

private:
    static common::ResultCode after_(common::ResultCode rc, std::function<void()>& hook)
    {
        if (hook)
            std::exchange(hook, nullptr)();
        return rc;
    }
};

} // namespace velora::test
