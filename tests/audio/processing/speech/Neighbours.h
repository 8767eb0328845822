// A producer and a consumer that let a test act in the middle of a module's pass, while its mutex is released.
#pragma once

#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

#include <functional>
#include <thread>
#include <utility>

namespace velora::test {

class HookedProducer : public TestProducer
{
public:
    using TestProducer::TestProducer;

    /// Runs `action` on another thread between the making of the `n`th answer from now and its arrival, so that the
    /// module acts on a stale one.
    void overtakeAnswer(int n, std::function<void()> action)
    {
        action_ = std::move(action);
        countdown_ = n;
    }

    /// False, and nothing will run, when the module has not asked that often.
    bool wasOvertaken() { return std::exchange(countdown_, 0) == 0; }

    /// Each runs once: at the end of the next return of a chunk, at the start of the next consumption report.
    std::function<void()> onReturn;
    std::function<void()> onReport;

    common::ResultCode announceReturnedAudioChunk(int index, audio::IAudioChunk const* chunk) override
    {
        common::ResultCode const rc = TestProducer::announceReturnedAudioChunk(index, chunk);
        if (onReturn)
            std::exchange(onReturn, nullptr)();
        return rc;
    }
    common::ResultCode announceSuccessorsAudioChunkConsumption(int index, long long timeStamp,
                                                               audio::IAudioSource::eConsumptionType type) override
    {
        if (onReport)
            std::exchange(onReport, nullptr)();
        return TestProducer::announceSuccessorsAudioChunkConsumption(index, timeStamp, type);
    }
    bool requestIsActive(int index) override { return answer_(TestProducer::requestIsActive(index)); }
    int requestChunksAvailable(int index) override { return answer_(TestProducer::requestChunksAvailable(index)); }

private:
    template <class Answer>
    Answer answer_(Answer answer)
    {
        if (countdown_ > 0 && --countdown_ == 0)
            std::thread(action_).join();
        return answer;
    }

    int countdown_ = 0;
    std::function<void()> action_;
};

class HookedConsumer : public TestConsumer
{
public:
    using TestConsumer::TestConsumer;

    /// Each runs once, at the end of the next such call.
    std::function<void()> onChunks;
    std::function<void()> onClose;
    std::function<void()> onAbort;

    common::ResultCode announceChunksAvailable(int index) override
    {
        return then_(onChunks, TestConsumer::announceChunksAvailable(index));
    }
    common::ResultCode announceSourceClosed(int index) override
    {
        return then_(onClose, TestConsumer::announceSourceClosed(index));
    }
    common::ResultCode requestAbortProcessing(int index) override
    {
        return then_(onAbort, TestConsumer::requestAbortProcessing(index));
    }

private:
    static common::ResultCode then_(std::function<void()>& hook, common::ResultCode rc)
    {
        if (hook)
            std::exchange(hook, nullptr)();
        return rc;
    }
};

} // namespace velora::test
