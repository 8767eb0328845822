// A host's whole job, from `configure` to `deleteInstance`, in chunks of 10 ms:
// WAV file at 48000 Hz -> converter to 16000 Hz -> volume 50 -> analysis -> recorder.
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/IAudioToFile.h"
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
#include "bench/Meters.h"
#include "bench/WavFiles.h"
#include "common/config/JsonConfiguration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

namespace velora::bench {
namespace {

using namespace audio;
namespace fs = std::filesystem;

// Ten milliseconds per chunk: 48000 / 100 gives the 480 samples of the file module and 16000 / 100
// the 160 of the converter in `kModules`. Those numbers are spelled out in the JSON, so a change
// of rate or chunk length has to be made in both places.
constexpr int kChunksPerSecond = 100;
constexpr int kInputRate = 48000;
constexpr int kOutputRate = 16000;
constexpr int kFilterContext = 10; ///< output samples at the ends of a stream that the converter cannot make
constexpr int kVolume = 50;
constexpr int kToneFrequency = 1000;
constexpr double kToneAmplitude = 16000;
constexpr double kMebibyte = 1 << 20;

// Each chain has these, with its number in place of the '#'.
constexpr char const* kScenario = R"({"name": "chain#", "audiopaths": [
    ["file#", "converter#"], ["converter#", "volume#"], ["volume#", "analysis#"], ["analysis#", "recorder#"]]})";
// Only the file and the converter are described to the manager here; the other three modules of a
// scenario are made by `Chain`, under the names that `kScenario` uses. `in.wav` has to stay the
// name that `Folder::input` gives.
constexpr char const* kModules = R"(
    {"name": "file#", "type": "AudioInputFromFile", "audio_file": "in.wav",
     "audio_format": {"sample_rate": 48000, "samples_per_channel": 480, "channel_count": 1}},
    {"name": "converter#", "type": "SampleRateConverter", "filter_scope": "SRC_FILTER_SCOPE_RECOGNITION",
     "audio_format": {"sample_rate": 16000, "samples_per_channel": 160, "channel_count": 1}})";

std::string numbered(std::string text, int number)
{
    // `at` stays on the replaced place, and the digits put there hold no '#', so the next search
    // moves on and the loop ends.
    for (std::size_t at = 0; (at = text.find('#', at)) != std::string::npos;)
        text.replace(at, 1, std::to_string(number));
    return text;
}

std::string listOf(char const* pattern, int count)
{
    // The opening bracket comes with element 0, so `count` must be at least 1. A count of 2 gives
    // `[p0,p1]`, with each pattern numbered.
    std::string list;
    for (int number = 0; number < count; ++number)
        list += (number == 0 ? "[" : ",") + numbered(pattern, number);
    return list + "]";
}

/// Holds the input and the recordings, and takes them with it.
class Folder
{
public:
    Folder()
    {
        // `mkdtemp` writes the unique name over the X's in place, so it needs a string of its own
        // that can be changed.
        std::string name = fs::temp_directory_path() / "zq_bench.XXXXXX";
        if (mkdtemp(name.data()) == nullptr)
            throw fs::filesystem_error("cannot create", name, {errno, std::generic_category()});
        path_ = name;
    }
    ~Folder() { fs::remove_all(path_); }
    // A copy would remove the same directory a second time, and while the other still uses it.
    Folder(Folder const&) = delete;
    Folder& operator=(Folder const&) = delete;

    fs::path const& path() const { return path_; }
    fs::path input() const { return path_ / "in.wav"; }
    fs::path recording(int number) const { return path_ / numbered("out#.wav", number); }

private:
    fs::path path_;
};

// The result code is not looked at here: the pointer starts as null, and `Chain::activate` tests
// what each `Owned` holds before using it.
template <class Module, class... Arguments>
Owned<Module> create(std::string const& name, Arguments... arguments)
{
    Module* module = nullptr;
    Module::create(name.c_str(), arguments..., module);
    return Owned<Module>(module);
}

/// The host's modules of one chain, and the listener to its levels.
class Chain final : private IAudioPropertyListener
{
public:
    // The listener's type is named for `create` because deduction would yield `Chain*`. The
    // conversion to the private base then happens here, inside the class, where it is allowed. The
    // analysis keeps being given this address, so a chain must stay where it was built.
    explicit Chain(int number)
        : number_(number),
          scenario_(numbered("chain#", number)),
          volume_(create<IAudioVolumeControl>(numbered("volume#", number))),
          analysis_(create<IAudioSignalAnalysis, IAudioPropertyListener const*>(numbered("analysis#", number), this)),
          recorder_(create<IAudioToFile>(numbered("recorder#", number)))
    {}

    // The pointers are tested first, since the calls behind them go through `volume_`. The gain is
    // set before the scenario is activated, so that it is in place when chunks begin to flow.
    bool activate(IAudioManager& manager) const
    {
        return volume_ && analysis_ && recorder_ && volume_->setVolume(kVolume) == RC_OK &&
               manager.activateScenario(scenario_.c_str()) == RC_OK;
    }

    bool start(Folder const& folder) const
    {
        return recorder_->start(folder.recording(number_).c_str(), FT_WAV, FM_OVERWRITE) == RC_OK;
    }

    /// True when every chunk has carried the tone at the right level. The first may be off: filter and gain settle.
    bool finish(IAudioManager& manager, int chunks) const
    {
        // The order counts: the recorder is stopped, the scenario is deactivated, and only then is
        // `goodChunks_` read. A failing step ends the chain of conditions, so a later one is not
        // tried.
        return recorder_->stop(SM_STREAM_FINISHED) == RC_OK && manager.deActivateScenario(scenario_.c_str()) == RC_OK &&
               goodChunks_ >= chunks - 1;
    }

private:
    void announceRmsValues(Array<int> const& values) const override
    {
        // The RMS of a sine is its amplitude divided by the root of 2: 16000 * 0.7071 * 50 / 100
        // is about 5657, and 5 % either way accepts roughly 5374 to 5940. At 1000 Hz a chunk of 10
        // ms holds ten whole periods, so its level does not depend on where in the tone it starts.
        constexpr double kLevel = kToneAmplitude * M_SQRT1_2 * kVolume / 100;
        constexpr double kTolerance = 0.05;
        goodChunks_ += std::abs(values[0] - kLevel) < kTolerance * kLevel ? 1 : 0;
    }

    int const number_;
    std::string const scenario_;
    // Mutable because the listener's callback is const. It stands before `analysis_`, so it is set
    // before the analysis learns of the listener and outlives it on destruction.
    mutable int goodChunks_ = 0;
    Owned<IAudioVolumeControl> const volume_;
    Owned<IAudioSignalAnalysis> const analysis_;
    Owned<IAudioToFile> const recorder_;
};

/// What is spent from the first start to the last stop, when the files are loaded and the buffers exist.
struct sStreamingCost
{
    // CPU seconds of the whole process, not time on the clock.
    double time = 0;
    std::int64_t allocations = 0;
};

bool runSideBySide(Folder const& folder, int count, int chunks, sStreamingCost& cost)
{
    std::string const text =
        R"({"audio_scenario": )" + listOf(kScenario, count) + R"(, "module_config": )" + listOf(kModules, count) + "}";
    auto const configuration = common::JsonConfiguration::fromText(text.c_str(), folder.path().c_str());
    IAudioManager* const manager = IAudioManager::getInstance();
    if (manager == nullptr || manager->configure(&configuration) != RC_OK)
        return false;

    // A deque, because `emplace_back` leaves the existing chains at their addresses, which their
    // analyses hold. The chains are destroyed on return, before the caller deletes the manager.
    std::deque<Chain> chains;
    for (int number = 0; number < count; ++number) {
        if (!chains.emplace_back(number).activate(*manager))
            return false;
    }

    sStreamingCost const before{processCpuTime(), allocationCount()};
    // Two passes, so that all chains have been started before the first is finished; one pass
    // would start each only after the one before had ended. Either pass stops at the first
    // failure.
    bool const ok =
        std::all_of(chains.begin(), chains.end(), [&](auto& chain) { return chain.start(folder); }) &&
        std::all_of(chains.begin(), chains.end(), [&](auto& chain) { return chain.finish(*manager, chunks); });
    cost = {processCpuTime() - before.time, allocationCount() - before.allocations};
    return ok;
}

bool areComplete(Folder const& folder, int count, int seconds)
{
    for (int number = 0; number < count; ++number) {
        // An unreadable recording counts as -1 and so is missing one sample more than the whole
        // tone, which fails the upper limit. One that is too long fails the lower. For 60 s,
        // 959990 to 960000 samples pass.
        std::int64_t const missing = seconds * kOutputRate - countSamples(folder.recording(number), kOutputRate);
        if (missing < 0 || missing > kFilterContext)
            return false;
    }
    return true;
}

void fileToRecorder(benchmark::State& state)
{
    int const count = static_cast<int>(state.range(0));
    int const seconds = static_cast<int>(state.range(1));
    Folder const folder;
    writeTone(folder.input(), kInputRate, seconds, kToneFrequency, kToneAmplitude);
    // Comes after the input is written, so that the memory used for the tone does not count in the
    // peak.
    resetPeakMemory();
    auto const idleBytes = static_cast<double>(peakMemory());

    bool ok = false;
    sStreamingCost streaming;
    // `streaming` and `ok` describe the last pass only, and the counters below divide by the
    // chunks of one pass. Both rely on the single iteration that `repeatSingleRuns` sets.
    for ([[maybe_unused]] auto const iteration : state) {
        ok = runSideBySide(folder, count, seconds * kChunksPerSecond, streaming);
        // The deletion stands to the left of `&&`, so the manager goes even after a failed run and
        // the next repetition begins with a new one.
        ok = IAudioManager::deleteInstance() == RC_OK && ok;
    }
    if (!ok || !areComplete(folder, count, seconds))
        return state.SkipWithError("a recording is not the whole tone");

    double const chunks = 1.0 * count * seconds * kChunksPerSecond;
    // The input samples, counted once for each chain: one chain and 3600 s make 345,600,000 bytes,
    // about 330 MiB. They are taken off the peak in `extra_MiB`, which still includes the idle
    // bytes.
    double const sampleBytes = 1.0 * count * seconds * kInputRate * sizeof(short);
    // A rate turned over is time per chunk, here for the whole iteration with loading and
    // teardown. `streaming_us` covers only the stretch between the first start and the last stop.
    state.counters["per_chunk"] = {chunks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert};
    state.counters["streaming_us"] = streaming.time * 1e6 / chunks;
    state.counters["allocs"] = static_cast<double>(streaming.allocations) / chunks;
    state.counters["idle_MiB"] = idleBytes / kMebibyte;
    state.counters["extra_MiB"] = (static_cast<double>(peakMemory()) - sampleBytes) / kMebibyte;
}

/// Each repetition is one run in a fresh folder, so that none pays for overwriting a recording.
void repeatSingleRuns(benchmark::internal::Benchmark* runs)
{
    constexpr int kRepetitions = 9;
    runs->ArgNames({"scenarios", "seconds"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    runs->Iterations(1)->Repetitions(kRepetitions)->DisplayAggregatesOnly();
}

// The first set lengthens the stream for one chain, the second adds chains at a fixed length, so
// growth with time and growth with the number of scenarios show separately.
BENCHMARK(fileToRecorder)->Apply(repeatSingleRuns)->ArgsProduct({{1}, {60, 600, 3600}});
BENCHMARK(fileToRecorder)->Apply(repeatSingleRuns)->ArgsProduct({{4, 16, 64}, {60}});

} // namespace
} // namespace velora::bench
