#pragma once

#include "audio/framework/GenericAudioProducerImpl.h"
#include "audio/stream/ChunkBufferQueue.h"
#include "tests/support/Signals.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>

namespace velora::test {

struct sConsumption
{
    long long timeStamp;
    audio::IAudioSource::eConsumptionType type = audio::IAudioSource::CT_CONSUMED;

    bool operator==(sConsumption const& other) const { return timeStamp == other.timeStamp && type == other.type; }
    friend std::ostream& operator<<(std::ostream& out, sConsumption const& report)
    {
        return out << (report.type == audio::IAudioSource::CT_CONSUMED ? "consumed at " : "aborted at ")
                   << report.timeStamp;
    }
};

/// A host's module with one source and no thread: the test feeds it, and the graph runs inside the announcement. A
/// chunk that comes back twice, or was never lent, fails the test.
class TestProducer : public audio::GenericAudioProducerImpl
{
public:
    TestProducer(char const* name, audio::AudioFormat const& format);
    ~TestProducer() override;

    /// Makes one chunk of planar samples available; `push` also announces it.
    void queue(Samples const& samples, long long timeStamp = audio::kNoTimeStamp);
    common::ResultCode push(Samples const& samples, long long timeStamp = audio::kNoTimeStamp);

    /// Pushes a mono signal chunk by chunk, stamped from `startMs` on.
    void pushAll(Samples const& signal, long long startMs = 0);

    /// Turns inactive and announces the end of the stream.
    common::ResultCode close();

    /// Drops the chunks that wait and asks the consumer to abort.
    common::ResultCode abort();

    audio::AudioSourceImpl& source() const { return source_(0); }
    int waiting() const { return pool_.hasFilledChunks(); }

    /// Chunks that are lent and have not come back. A disconnection does not reset it.
    int outstanding() const { return outstanding_; }
    std::vector<sConsumption> consumptions() const;

    std::atomic<bool> active{false};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

    /// Called, with no lock held, at the end of a start or stop request. Set them before the graph runs.
    std::function<void()> onStart;
    std::function<void()> onStop;

    bool requestIsActive(int /*sourceIndex*/) override { return active; }
    common::ResultCode requestStartGeneratingData(int sourceIndex) override;
    common::ResultCode requestStopGeneratingData(int sourceIndex) override;
    int requestChunksAvailable(int /*sourceIndex*/) override { return waiting(); }
    common::ResultCode requestAudioChunk(int sourceIndex, audio::IAudioChunk const*& chunk) override;
    common::ResultCode announceReturnedAudioChunk(int sourceIndex, audio::IAudioChunk const* chunk) override;
    common::ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                               audio::IAudioSource::eConsumptionType type) override;

private:
    audio::AudioFormat const format_;
    common::ResultCode poolResult_ = common::RC_OK;
    audio::ChunkBufferQueue pool_;
    std::atomic<int> outstanding_{0};

    mutable std::mutex mutex_;
    std::vector<sConsumption> consumptions_;
};

} // namespace velora::test
