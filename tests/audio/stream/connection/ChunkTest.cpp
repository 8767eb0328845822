/*
 * Checks audio formats, single chunks and the queue that pools them. The ChunkPool fixture owns a
 * queue of four chunks, and its helpers move a chunk through the cycle of take, fill, lend and
 * return. The queue hands out raw pointers and goes by the state set on a chunk, so the helpers
 * set that state at fixed points of the cycle. A heap probe makes chosen allocations fail, to show
 * what is left behind after an error.
 */
#include "audio/api/Owned.h"
#include "audio/stream/ChunkBufferQueue.h"
#include "common/MakeUnique.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/Signals.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;

constexpr auto kPcm = AudioFormat::SAMPLES_PCM16;
constexpr auto kBytes = AudioFormat::SAMPLES_BYTES;

/// A side-band block whose four entries all begin with 8 and `second`.
Array<signed char> sideBand(int entries, int second = 2, int size = 40)
{
    // The loop writes at offsets 16, 22, 28 and 34 and two bytes further on, so 36 is the highest
    // index written. That is why the same helper can also build the blocks of 39 and 41 bytes.
    Array<signed char> block(size);
    block.set(12, static_cast<signed char>(entries));
    for (int offset = 16; offset < 40; offset += 6) {
        block.set(offset, 8);
        block.set(offset + 2, static_cast<signed char>(second));
    }
    return block;
}

TEST(AudioFormat, IsValidOnlyWithinItsRanges)
{
    // The product of samples and channels must fit an int: INT_MAX / 2 times 2 gives INT_MAX - 1,
    // while one sample more per channel overflows. In a side band just the counted entries are
    // examined, so a wrong second byte passes with a count of 0 and fails with a count of 1.
    std::vector<std::pair<AudioFormat, bool>> const cases{
        {{kPcm, 1, 1, 1}, true},
        {{kBytes, 8000, 160, 2}, true},
        {{kPcm, 8000, INT_MAX / 2, 2}, true},
        {{kPcm, 8000, INT_MAX / 2 + 1, 2}, false},
        {{}, false},
        {{static_cast<AudioFormat::eSampleType>(3), 8000, 160, 1}, false},
        {{kPcm, 0, 160, 1}, false},
        {{kPcm, 8000, -1, 1}, false},
        {{kPcm, 8000, 160, 0}, false},
        {{kPcm, 8000, 160, 1, sideBand(4)}, true},
        {{kPcm, 8000, 160, 1, sideBand(0, 3)}, true},
        {{kPcm, 8000, 160, 1, sideBand(1, 3)}, false},
        {{kPcm, 8000, 160, 1, sideBand(5)}, false},
        {{kPcm, 8000, 160, 1, sideBand(1, 2, 39)}, false},
        {{kPcm, 8000, 160, 1, sideBand(1, 2, 41)}, false},
        {{kPcm, 8000, 160, 1, Array<signed char>::sharedInvalid()}, false},
        {{kBytes, 8000, 160, 1, sideBand(1)}, false},
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        auto const& [format, valid] = cases[row];
        SCOPED_TRACE(row);
        EXPECT_EQ(format.isValid(), valid);
        EXPECT_EQ(format.getSamplesPerBuffer() > 0, valid);
        // An invalid format is not equal even to its own copy, so equality cannot be used to
        // recognise one.
        EXPECT_EQ(format == AudioFormat(format), valid);
    }
}

TEST(AudioFormat, FactoriesHandOutAnObjectEvenWhenItIsInvalid)
{
    IAudioFormat* created = nullptr;
    EXPECT_EQ(IAudioFormat::create(static_cast<AudioSampleType>(1), 16000, 160, 1, created), RC_ERROR);
    EXPECT_FALSE(static_cast<AudioFormat&>(*Owned<IAudioFormat>(created)).isValid());

    ASSERT_EQ(IAudioFormat::createWithQVEInfo(ST_PCM_16BIT, 16000, 160, 1, sideBand(2), created), RC_OK);
    // Copied by value, because the temporary owner ends with this statement.
    AudioFormat const format = static_cast<AudioFormat&>(*Owned<IAudioFormat>(created));
    EXPECT_EQ(format.getQVEDecodingInfo(), sideBand(2));
    EXPECT_NE(format, pcm(16000, 160));
    EXPECT_FALSE(pcm(16000, 160).getQVEDecodingInfo().isValid());

    HeapProbe heap;
    // `created` still holds the address from the call before, so the null check below proves that
    // a failed call overwrites the pointer.
    heap.failAllocation(1);
    EXPECT_EQ(IAudioFormat::create(ST_PCM_16BIT, 16000, 160, 1, created), RC_ERROR);
    EXPECT_EQ(created, nullptr);
}

TEST(AudioChunk, TakesOnlyDataOfItsType)
{
    AudioChunkImpl chunk;
    // A negative id, an invalid format and one channel meaning for two channels are each refused,
    // and the id stays at -1.
    EXPECT_EQ(chunk.initChunk(-1, pcm(16000, 160)), RC_ERROR);
    EXPECT_EQ(chunk.initChunk(3, AudioFormat()), RC_ERROR);
    EXPECT_EQ(chunk.initChunk(3, pcm(16000, 160, 2), Array<IAudioChunk::eChannelMeaning>(1)), RC_ERROR);
    EXPECT_EQ(chunk.getChunkId(), -1);

    ASSERT_EQ(chunk.initChunk(3, pcm(16000, 160, 2)), RC_OK);
    EXPECT_EQ(chunk.getChannelMeaning().count(), 2);
    EXPECT_EQ(chunk.setAudioData(Array<signed char>(4)), RC_ERROR);
    EXPECT_EQ(chunk.setDuration(5), RC_ERROR);
    // Two channels at 16000 Hz make 32 samples per millisecond, rounded down: 321 gives 10 and 31
    // gives 0. The last pair needs a wide intermediate value, as 6,400,000 times 1000 does not fit
    // 32 bits.
    for (auto const& [samples, milliseconds] : {std::pair{321, 10}, {31, 0}, {6'400'000, 200'000}}) {
        chunk.setAudioData(Array<short>(samples));
        EXPECT_EQ(chunk.getDuration(), milliseconds);
    }

    ASSERT_EQ(chunk.initChunk(0, {kBytes, 16000, 160, 1}), RC_OK);
    Array<short> samples;
    EXPECT_EQ(chunk.getAudioData(samples), RC_ERROR);
    EXPECT_EQ(chunk.setAudioData(Array<signed char>(4)), RC_OK);
    EXPECT_EQ(chunk.getDuration(), -1);
}

TEST(AudioChunk, ClearingSparesSamplesThatAConsumerKeeps)
{
    AudioChunkImpl chunk;
    chunk.initChunk(0, pcm(16000, 160));
    chunk.setAudioData(toArray(numbered(160)));
    // Holding the samples here makes the chunk share them, so clearing has to find new memory
    // instead of reusing the old.
    Array<short> kept;
    chunk.getAudioData(kept);
    {
        HeapProbe heap;
        heap.failAllocation(1);
        EXPECT_EQ(chunk.clearChunk(), RC_ERROR);
    }
    EXPECT_EQ(chunk.clearChunk(), RC_OK);

    Array<short> room;
    chunk.pullAudioData(room);
    EXPECT_TRUE(room.isEmpty() && !room.isShared());
    // The replacement is empty but already has room for one full buffer of 160 samples.
    EXPECT_EQ(room.capacity(), 160);
    EXPECT_EQ(toVector(kept), numbered(160));
}

class ChunkPool : public testing::Test
{
protected:
    AudioChunkImpl* take()
    {
        AudioChunkImpl* chunk = nullptr;
        EXPECT_EQ(pool.getEmptyChunk(chunk), RC_OK);
        return chunk;
    }

    // The state must be set first, since the queue refuses a chunk that is not marked as filled.
    void fill(AudioChunkImpl* chunk)
    {
        chunk->setChunkState(AudioChunkImpl::CHUNK_FILLED);
        EXPECT_EQ(pool.returnFilledChunk(chunk), RC_OK);
    }

    AudioChunkImpl* lend()
    {
        AudioChunkImpl* chunk = nullptr;
        EXPECT_EQ(pool.getFilledChunk(chunk), RC_OK);
        chunk->setChunkState(AudioChunkImpl::CHUNK_ON_TOUR);
        return chunk;
    }

    // Drains the empty chunks without giving them back, so the result shows both which chunks were
    // free and in what order.
    std::vector<int> takeAllIds()
    {
        std::vector<int> ids;
        while (pool.hasEmptyChunks() > 0)
            ids.push_back(take()->getChunkId());
        return ids;
    }

    // Declared before the pool, because members are initialised in order and the pool's
    // constructor gets a reference to it.
    ResultCode rc = RC_OK;
    ChunkBufferQueue pool{4, pcm(16000, 160), rc};
    int count = -1;
};

TEST_F(ChunkPool, LendsInTheOrderOfFillingAndGrows)
{
    AudioChunkImpl* const first = take();
    AudioChunkImpl* const second = take();
    EXPECT_EQ(pool.returnFilledChunk(second), RC_ERROR); // not marked as filled
    fill(second);
    fill(first);
    EXPECT_EQ(lend(), second);
    EXPECT_EQ(pool.returnChunk(second), RC_OK);
    EXPECT_EQ(pool.enlargeBy(2), RC_OK);
    // Chunk 0 is still filled and so missing here. Chunk 1 came back behind 2 and 3, and the
    // enlargement added 4 and 5 at the end.
    EXPECT_THAT(takeAllIds(), ElementsAre(2, 3, 1, 4, 5));

    AudioChunkImpl* none = nullptr;
    EXPECT_EQ(pool.getEmptyChunk(none), RC_ERROR);
}

TEST_F(ChunkPool, NeverHoldsAChunkTwiceOrAForeignOne)
{
    AudioChunkImpl* const abandoned = take();
    // A chunk taken for filling and not yet given back blocks the reset.
    EXPECT_EQ(pool.resetBuffer(count), RC_ERROR);
    EXPECT_EQ(pool.returnChunk(abandoned), RC_OK);
    EXPECT_EQ(pool.returnChunk(abandoned), RC_ERROR);
    EXPECT_EQ(pool.resetBuffer(count), RC_OK);

    // Has the id and format of one of the pool's own chunks, so a check of those two would not be
    // enough to refuse it.
    AudioChunkImpl foreign;
    foreign.initChunk(0, pcm(16000, 160));
    foreign.setChunkState(AudioChunkImpl::CHUNK_FILLED);
    EXPECT_EQ(pool.returnChunk(&foreign), RC_ERROR);
    EXPECT_EQ(pool.returnFilledChunk(&foreign), RC_ERROR);
    EXPECT_EQ(pool.returnChunk(nullptr), RC_ERROR);
    EXPECT_THAT(takeAllIds(), ElementsAre(0, 1, 2, 3));
}

TEST_F(ChunkPool, CleansUpByStateOrResetsAll)
{
    for (int chunk = 0; chunk < 4; ++chunk)
        fill(take());
    AudioChunkImpl const* const lent = lend();
    EXPECT_EQ(pool.cleanUpBuffer(AudioChunkImpl::CHUNK_FILLED, count), RC_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(lent->getChunkState(), AudioChunkImpl::CHUNK_ON_TOUR);
    EXPECT_EQ(pool.cleanUpBuffer(AudioChunkImpl::CHUNK_EMPTY, count), RC_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pool.hasEmptyChunks(), 3);

    fill(take());
    // The lent chunk is still out, yet it does not block the reset, and its id is among the free
    // ones afterwards.
    EXPECT_EQ(pool.resetBuffer(count), RC_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pool.hasFilledChunks(), 0);
    EXPECT_THAT(takeAllIds(), ElementsAre(0, 1, 2, 3));
}

TEST_F(ChunkPool, ReportsABadFormatAndEveryFailedAllocation)
{
    EXPECT_FALSE(common::makeChecked<ChunkBufferQueue>(1, AudioFormat()));
    failEachAllocation([](HeapProbe& heap) {
        bool const created = common::makeChecked<ChunkBufferQueue>(3, pcm(16000, 160)) != nullptr;
        // Exactly one of the two must hold: a queue was made, or an allocation failed.
        EXPECT_NE(created, heap.hasFailed());
    });
}

} // namespace
} // namespace velora::audio
