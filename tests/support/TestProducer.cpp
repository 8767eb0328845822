#include "tests/support/TestProducer.h"

#include "tests/support/Containers.h"

#include <gtest/gtest.h>

namespace velora::test {

using namespace audio;

TestProducer::TestProducer(char const* name, AudioFormat const& format) : format_(format), pool_(1, format, poolResult_)
{
    EXPECT_EQ(poolResult_, RC_OK);
    EXPECT_EQ(initAudioProducer(name, Array<String>::of({name}), Array<AudioFormat>::of({format})), RC_OK);
}

TestProducer::~TestProducer()
{
    leaveScenarios();
}

void TestProducer::queue(Samples const& samples, long long timeStamp)
{
    std::lock_guard const lock(mutex_);
    if (pool_.hasEmptyChunks() == 0) {
        ASSERT_EQ(pool_.enlargeBy(16), RC_OK);
    }
    AudioChunkImpl* chunk = nullptr;
    ASSERT_EQ(pool_.getEmptyChunk(chunk), RC_OK);

    Array<short> data;
    chunk->pullAudioData(data);
    data.appendAll(static_cast<int>(samples.size()), samples.data());
    chunk->setAudioData(data);
    data.destroy();
    chunk->setTimestamp(timeStamp);
    chunk->setChunkState(AudioChunkImpl::CHUNK_FILLED);
    ASSERT_EQ(pool_.returnFilledChunk(chunk), RC_OK);
}

ResultCode TestProducer::push(Samples const& samples, long long timeStamp)
{
    queue(samples, timeStamp);
    return source().announceChunksAvailable();
}

void TestProducer::pushAll(Samples const& signal, long long startMs)
{
    std::size_t const length = format_.getSamplesPerChannel();
    for (std::size_t first = 0; first < signal.size(); first += length)
        push(slice(signal, first, length), startMs + 1000LL * first / format_.getFrequency());
}

ResultCode TestProducer::close()
{
    active = false;
    return source().announceSourceClosed();
}

ResultCode TestProducer::abort()
{
    {
        std::lock_guard const lock(mutex_);
        int dropped = 0;
        pool_.cleanUpBuffer(AudioChunkImpl::CHUNK_FILLED, dropped);
    }
    return source().requestAbortProcessing();
}

std::vector<sConsumption> TestProducer::consumptions() const
{
    std::lock_guard const lock(mutex_);
    return consumptions_;
}

ResultCode TestProducer::requestStartGeneratingData(int /*sourceIndex*/)
{
    active = true;
    ++starts;
    if (onStart)
        onStart();
    return RC_OK;
}

ResultCode TestProducer::requestStopGeneratingData(int /*sourceIndex*/)
{
    active = false;
    ++stops;
    if (onStop)
        onStop();
    return RC_OK;
}

ResultCode TestProducer::requestAudioChunk(int /*sourceIndex*/, IAudioChunk const*& chunk)
{
    std::lock_guard const lock(mutex_);
    AudioChunkImpl* filled = nullptr;
    if (pool_.getFilledChunk(filled) != RC_OK)
        return RC_ERROR;
    filled->setChunkState(AudioChunkImpl::CHUNK_ON_TOUR);
    ++outstanding_;
    chunk = filled;
    return RC_OK;
}

ResultCode TestProducer::announceReturnedAudioChunk(int /*sourceIndex*/, IAudioChunk const* chunk)
{
    std::lock_guard const lock(mutex_);
    AudioChunkImpl* const own = pool_.findChunk(chunk);
    if (own == nullptr || own->getChunkState() != AudioChunkImpl::CHUNK_ON_TOUR) {
        ADD_FAILURE() << instanceName_.printable() << " got a chunk back that it has not lent";
        return RC_ERROR;
    }
    ResultCode const rc = pool_.returnChunk(own);
    --outstanding_;
    return rc;
}

ResultCode TestProducer::announceSuccessorsAudioChunkConsumption(int /*sourceIndex*/, long long timeStamp,
                                                                 IAudioSource::eConsumptionType type)
{
    std::lock_guard const lock(mutex_);
    consumptions_.push_back({timeStamp, type});
    return RC_OK;
}

} // namespace velora::test
