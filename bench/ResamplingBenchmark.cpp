// Mono speech in blocks of 10 ms, insertion included, beside SpeexDSP's resampler at quality 1.
#include "speechsrc/SpeechSrc.h"

#include <benchmark/benchmark.h>
#include <speex/speex_resampler.h>

#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int kBlocksPerSecond = 100;
constexpr int kSpeexQuality = 1;

/// The CPU time that `convertBlock` takes for one second of audio.
template <class Convert>
double timeOneSecond(Convert convertBlock)
{
    // The clock of this thread alone, so time in which other threads or processes hold the
    // processor is not counted.
    auto const now = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    };
    double const start = now();
    for (int block = 0; block < kBlocksPerSecond; ++block)
        convertBlock();
    return now() - start;
}

/// The two take turns, so that whatever else the machine does slows both alike.
void resampleBesideSpeex(benchmark::State& state)
{
    int const inputRate = static_cast<int>(state.range(0));
    int const outputRate = static_cast<int>(state.range(1));
    // Rounded down: 22050 Hz gives 220 samples, so its 100 blocks cover 22000 samples. Both
    // resamplers get the same blocks.
    int const blockSize = inputRate / kBlocksPerSecond;

    std::vector<std::int16_t> input(blockSize);
    // Room for twice the average block, 320 samples at 16000 Hz, since the output of a single
    // block may vary.
    std::vector<std::int16_t> output(2 * outputRate / kBlocksPerSecond);
    // The default seed gives the same noise in each run. Halving the 16-bit values leaves a range
    // of -16384 to 16383, which keeps some distance from clipping.
    std::mt19937 random;
    for (std::int16_t& sample : input)
        sample = static_cast<std::int16_t>(static_cast<std::int16_t>(random()) / 2);

    SrcConfig config{};
    config.filterScope = SRC_SCOPE_RECOGNITION;
    config.inputRate = inputRate;
    config.outputRate = outputRate;
    config.inputChannels = config.outputChannels = 1;
    config.bufferSize = 4 * blockSize;
    SrcHandle* ours = nullptr;
    bool ok = srcCreate(&ours, &config) == SRC_OK;
    SpeexResamplerState* const speex = speex_resampler_init(1, inputRate, outputRate, kSpeexQuality, nullptr);

    double ourTime = 0;
    double speexTime = 0;
    for ([[maybe_unused]] auto const iteration : state) {
        ourTime += timeOneSecond([&] {
            std::int32_t frames = 0;
            std::int32_t consumed = 0;
            // Insert, ask how many frames can be made, then make that many. After a failure `ok`
            // skips the remaining calls, and the figures are thrown away below.
            ok = ok && srcInsertData(ours, input.data(), blockSize) == SRC_OK &&
                 srcCanProcess(ours, &frames) == SRC_OK && srcProcess(ours, output.data(), frames, &consumed) == SRC_OK;
        });
        speexTime += timeOneSecond([&] {
            // Speex overwrites both counts with what it consumed and produced, so they are set
            // afresh for each block.
            auto inputFrames = static_cast<spx_uint32_t>(input.size());
            auto outputFrames = static_cast<spx_uint32_t>(output.size());
            speex_resampler_process_int(speex, 0, input.data(), &inputFrames, output.data(), &outputFrames);
        });
    }
    speex_resampler_destroy(speex);
    srcDestroy(&ours);

    if (!ok)
        return state.SkipWithError("the conversion failed");
    // Each iteration converts 100 blocks. With 10 iterations the factor is 1e6, so 0.002 s in
    // total comes out as 2000 ns per block.
    double const toNanosecondsPerBlock = 1e9 / kBlocksPerSecond / static_cast<double>(state.iterations());
    state.counters["ns_per_block"] = ourTime * toNanosecondsPerBlock;
    state.counters["speex_ns_per_block"] = speexTime * toNanosecondsPerBlock;
    // Below 1 when this library took less time than Speex.
    state.counters["share_of_speex"] = ourTime / speexTime;
}

// The ratios are 3:1, 441:160, 441:320 and 1:3, so simple and awkward ones are covered, in both
// directions.
BENCHMARK(resampleBesideSpeex)->Args({48000, 16000})->Args({44100, 16000})->Args({22050, 16000})->Args({16000, 48000});

} // namespace
