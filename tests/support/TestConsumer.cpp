#include "tests/support/TestConsumer.h"

#include "tests/support/Containers.h"

#include <gtest/gtest.h>

namespace velora::test {

using namespace audio;
using common::ScopedLock;

TestConsumer::TestConsumer(char const* name, ePace initialPace, std::optional<AudioFormat> const& format)
    : pace(initialPace), acceptsAnyFormat_(!format)
{
    auto const formats = Array<AudioFormat>::of({format.value_or(AudioFormat::placeholder())});
    EXPECT_EQ(initAudioConsumer(name, Array<String>::of({name}), formats), RC_OK);
}

TestConsumer::~TestConsumer()
{
    leaveScenarios();
}

bool TestConsumer::fetch()
{
    // A disconnection waits while this runs, and the lock keeps its clean-up out until the chunk is held, where the
    // clean-up finds it. Once the disconnection has begun, nothing is asked.
    AudioSinkImpl::ReturnUnderWay const returning(sink());
    ScopedLock const lock(mutex_);
    IAudioChunk const* chunk = nullptr;
    if (!sink().requestIsLending() || sink().requestChunksAvailable() <= 0 ||
        sink().requestAudioChunk(chunk) != RC_OK || chunk == nullptr)
        return false;

    Array<short> samples;
    chunk->getAudioData(samples);
    chunks_.push_back({chunk, toVector(samples), chunk->getTimestamp(), chunk->getAudioFormat().getChannelCount()});
    held_.emplace_back(chunk, chunk->getTimestamp());
    return true;
}

bool TestConsumer::giveBack(std::optional<long long> consumedAt, IAudioSource::eConsumptionType type)
{
    // From before the chunk leaves `held_` until the producer has it back and has heard of its consumption.
    AudioSinkImpl::ReturnUnderWay const returning(sink());
    std::pair<IAudioChunk const*, long long> oldest;
    {
        ScopedLock const lock(mutex_);
        if (held_.empty())
            return false;
        oldest = held_.front();
        held_.pop_front();
    }
    auto const [chunk, timeStamp] = oldest;

    sink().announceReturnAudioChunk(chunk);
    sink().announceSuccessorsAudioChunkConsumption(consumedAt.value_or(timeStamp), type);
    return true;
}

void TestConsumer::drain()
{
    while (giveBack() || fetch()) {
    }
}

int TestConsumer::held() const
{
    ScopedLock const lock(mutex_);
    return static_cast<int>(held_.size());
}

std::vector<TestConsumer::sChunk> TestConsumer::chunks() const
{
    ScopedLock const lock(mutex_);
    return chunks_;
}

Samples TestConsumer::samples(int channel) const
{
    ScopedLock const lock(mutex_);
    Samples all;
    for (sChunk const& chunk : chunks_) {
        std::size_t const frames = chunk.samples.size() / chunk.channels;
        all = concat(std::move(all), slice(chunk.samples, channel * frames, frames));
    }
    return all;
}

std::vector<long long> TestConsumer::timeStamps() const
{
    ScopedLock const lock(mutex_);
    std::vector<long long> stamps;
    for (sChunk const& chunk : chunks_)
        stamps.push_back(chunk.timeStamp);
    return stamps;
}

void TestConsumer::forget()
{
    ScopedLock const lock(mutex_);
    chunks_.clear();
}

bool TestConsumer::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    return acceptsAnyFormat_ || GenericAudioConsumerImpl::requestAudioFormatSupported(sinkIndex, format);
}

ResultCode TestConsumer::announceSourceDisconnected(int /*sinkIndex*/)
{
    letGo_();
    return RC_OK;
}

ResultCode TestConsumer::announceChunksAvailable(int /*sinkIndex*/)
{
    pull_();
    ++announcements;
    return RC_OK;
}

ResultCode TestConsumer::announceFramesDropped(int /*sinkIndex*/)
{
    ++drops;
    return RC_OK;
}

ResultCode TestConsumer::announceSourceClosed(int /*sinkIndex*/)
{
    pull_();
    ++closes;
    return RC_OK;
}

ResultCode TestConsumer::requestAbortProcessing(int /*sinkIndex*/)
{
    letGo_();
    ++aborts;
    return RC_OK;
}

void TestConsumer::pull_()
{
    if (pace == Manual || pullRequests_++ > 0)
        return;
    do {
        while (fetch()) {
            if (pace == Eager)
                giveBack();
        }
    } while (--pullRequests_ > 0);
}

void TestConsumer::letGo_()
{
    while (!clings && giveBack(kNoTimeStamp, IAudioSource::CT_ABORTED)) {
    }
}

} // namespace velora::test
