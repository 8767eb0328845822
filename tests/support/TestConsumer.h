#pragma once

#include "audio/framework/GenericAudioConsumerImpl.h"
#include "common/threads/Mutex.h"
#include "tests/support/Signals.h"

#include <atomic>
#include <deque>
#include <optional>

namespace velora::test {

/// A host's module with one sink and no thread. It keeps a copy of all that it fetches, and gives back what it holds
/// when it is aborted or disconnected.
class TestConsumer : public audio::GenericAudioConsumerImpl
{
public:
    enum ePace
    {
        Eager,   ///< fetches and returns inside the announcement, and reports each chunk consumed at its time stamp
        Holding, ///< fetches inside the announcement; the test calls `giveBack`
        Manual   ///< the test calls `fetch` and `giveBack`
    };

    struct sChunk
    {
        audio::IAudioChunk const* identity; ///< only to be compared
        Samples samples;
        long long timeStamp;
        int channels;
    };

    /// Without a format it accepts any.
    explicit TestConsumer(char const* name, ePace initialPace = Eager,
                          std::optional<audio::AudioFormat> const& format = {});
    ~TestConsumer() override;

    audio::AudioSinkImpl& sink() const { return sink_(0); }
    common::ResultCode start() const { return sink().requestStartGeneratingData(); }
    common::ResultCode stop() const { return sink().requestStopGeneratingData(); }

    /// False when no chunk is available, and once a disconnection has begun.
    bool fetch();

    /// Returns the oldest chunk that it holds and reports its consumption, at the chunk's own stamp unless a time is
    /// given. False when it holds none.
    bool giveBack(std::optional<long long> consumedAt = {},
                  audio::IAudioSource::eConsumptionType type = audio::IAudioSource::CT_CONSUMED);

    /// Fetches and gives back until nothing is available.
    void drain();

    int held() const;
    std::vector<sChunk> chunks() const;

    /// One channel of all chunks so far.
    Samples samples(int channel = 0) const;
    std::vector<long long> timeStamps() const;
    void forget();

    std::atomic<ePace> pace;
    std::atomic<int> announcements{0};
    std::atomic<int> closes{0};
    std::atomic<int> aborts{0};
    std::atomic<int> drops{0};

    /// Makes it a bad consumer, which keeps its chunks through an abort or a disconnection.
    std::atomic<bool> clings{false};

    bool requestAudioFormatSupported(int sinkIndex, audio::AudioFormat const& format) override;
    common::ResultCode announceSourceDisconnected(int sinkIndex) override;
    common::ResultCode announceChunksAvailable(int sinkIndex) override;
    common::ResultCode announceFramesDropped(int sinkIndex) override;
    common::ResultCode announceSourceClosed(int sinkIndex) override;
    common::ResultCode requestAbortProcessing(int sinkIndex) override;

private:
    void pull_();
    void letGo_();

    bool const acceptsAnyFormat_;

    /// Above 0 while one thread pulls; the others leave it to that one, so that the chunks stay in order.
    std::atomic<int> pullRequests_{0};

    mutable common::Mutex mutex_;
    std::vector<sChunk> chunks_ ZQ_GUARDED_BY(mutex_);
    std::deque<std::pair<audio::IAudioChunk const*, long long>> held_ ZQ_GUARDED_BY(mutex_);
};

} // namespace velora::test
