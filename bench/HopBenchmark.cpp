// What a pass-through processor adds to a chunk's whole cycle: announce, count, fetch, return, report consumption.
#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/stream/AudioChunkImpl.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <thread>

namespace velora::audio {
namespace {

Array<String> const kNames = Array<String>::of({"end"});
Array<AudioFormat> const kFormats = Array<AudioFormat>::of({{AudioFormat::SAMPLES_PCM16, 16000, 160, 1}});

class Producer : public GenericAudioProducerImpl
{
public:
    explicit Producer(ResultCode& rc) : GenericAudioProducerImpl("producer", kNames, kFormats, rc) {}

    void announce() const { source_(0).announceChunksAvailable(); }

    int requestChunksAvailable(int /*sourceIndex*/) override { return 1; }
    ResultCode requestAudioChunk(int /*sourceIndex*/, IAudioChunk const*& chunk) override
    {
        chunk = &chunk_;
        return RC_OK;
    }
    ResultCode announceReturnedAudioChunk(int /*sourceIndex*/, IAudioChunk const* /*chunk*/) override
    {
        ++returned;
        return RC_OK;
    }

    benchmark::IterationCount returned = 0;

private:
    AudioChunkImpl chunk_;
};

class Consumer : public GenericAudioConsumerImpl
{
public:
    explicit Consumer(ResultCode& rc) : GenericAudioConsumerImpl("consumer", kNames, kFormats, rc) {}

    ResultCode announceChunksAvailable(int sinkIndex) override
    {
        AudioSinkImpl& sink = sink_(sinkIndex);
        IAudioChunk const* chunk = nullptr;
        if (sink.requestChunksAvailable() < 1 || sink.requestAudioChunk(chunk) != RC_OK)
            return RC_ERROR;
        sink.announceReturnAudioChunk(chunk);
        return sink.announceSuccessorsAudioChunkConsumption(0, IAudioSource::CT_CONSUMED);
    }
};

void connect(IAudioSourceProvider const& from, IAudioSinkProvider const& to)
{
    IAudioSource const* source = nullptr;
    IAudioSink const* sink = nullptr;
    if (from.getAudioSource(0, source) == RC_OK && to.getAudioSink(0, sink) == RC_OK)
        const_cast<IAudioSink*>(sink)->connectAudioSource(source);
}

/// The time per hop includes a share of the connection that the chain has even without a processor.
void passThroughHops(benchmark::State& state)
{
    // The C library's locks take a short cut until the process has had a second thread, as every real host has.
    std::thread([] {}).join();

    ResultCode rc = RC_OK;
    Producer producer(rc);
    Consumer consumer(rc);
    std::deque<GenericAudioProcessorImpl> processors;
    IAudioSourceProvider const* last = &producer;
    for (int hop = 0; hop < state.range(0); ++hop) {
        processors.emplace_back(("hop" + std::to_string(hop)).c_str(), kNames, kNames, kFormats, kFormats, rc);
        connect(*last, processors.back());
        last = &processors.back();
    }
    connect(*last, consumer);

    for ([[maybe_unused]] auto const iteration : state)
        producer.announce();

    if (rc != RC_OK || producer.returned != state.iterations())
        state.SkipWithError("the chunks did not go round");
    state.counters["per_hop"] = {static_cast<double>(state.range(0)),
                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert};
}
BENCHMARK(passThroughHops)->Arg(1)->Arg(10);

} // namespace
} // namespace velora::audio
