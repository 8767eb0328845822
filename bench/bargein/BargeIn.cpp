/*
 * Turns the options into registered benchmarks, and what those leave behind into tables or a
 * verdict. registerBargeIn must come first, since it stores the options and makes the pool that
 * everything else uses. The benchmark library then calls the registered functions: the offline one
 * fills gResults, and the graph ones fill gGraphRuns under the conditions' names. Printing and
 * checking both start from joined(), which waits for the pool and merges the two.
 */
#include "bench/bargein/BargeIn.h"

#include "bench/bargein/Check.h"
#include "bench/bargein/Measure.h"
#include "bench/bargein/Pool.h"
#include "bench/bargein/Results.h"
#include "bench/bargein/Tables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>

namespace velora::bench {
namespace {

sBargeInOptions gOptions;
std::unique_ptr<sMaterial> gMaterial;
sResults gResults;
std::map<std::string, sPathFigures> gGraphRuns;
std::mutex gResultsMutex;
/// Decodes the graph's recordings while the next turn runs.
std::unique_ptr<Pool> gPool;

sMaterial const& material()
{
    // Built on the first call, so gOptions must be set by then. There is no lock: the benchmark
    // functions call this before they hand out work that uses the result.
    if (!gMaterial)
        gMaterial = makeMaterial(gOptions);
    return *gMaterial;
}

std::vector<sCondition> chosenConditions(sBargeInOptions const& options)
{
    std::regex const pattern(options.conditions);
    std::vector<sCondition> chosen;
    for (sCondition const& condition : grid(options.fullGrid)) {
        // "tune" takes the conditions whose tune flag is set, and "check" the others: for "check"
        // the left side is false, which equals a cleared flag. registerBargeIn has already refused
        // other words.
        bool const inPart = options.part == "all" || (options.part == "tune") == condition.tune;
        // The pattern may match anywhere in the name, and an empty one matches every name.
        if (inPart && std::regex_search(condition.name(), pattern))
            chosen.push_back(condition);
    }
    return chosen;
}

void runOffline(benchmark::State& state)
{
    sMaterial const& stuff = material();
    std::vector<sCondition> const conditions = chosenConditions(stuff.options);
    sResults results;
    results.words = wordCount(stuff.speech.transcript);
    // Both vectors get their full size before any job starts, so each job writes to its own
    // element without a lock and nothing is reallocated under it.
    results.conditions.resize(conditions.size());
    results.promptSilent.resize(kRoomNoises.size());

    for (std::size_t n = 0; n < conditions.size(); ++n) {
        // n is copied because the loop moves on before the job runs. The rest is held by
        // reference, which is valid because wait() below comes before these locals go.
        gPool->submit([&, n] { measureOffline(stuff, conditions[n], *gPool, results.conditions[n]); });
    }
    for (std::size_t n = 0; n < kRoomNoises.size(); ++n) {
        gPool->submit([&, n] { measurePromptSilent(stuff, static_cast<int>(n), *gPool, results.promptSilent[n]); });
    }
    gPool->wait();

    double engineErrors = 0;
    double speexErrors = 0;
    for (sConditionResult const& result : results.conditions) {
        engineErrors += result.engine.score.utteranceErrors;
        speexErrors += result.speex.score.utteranceErrors;
    }
    state.counters["conditions"] = static_cast<double>(conditions.size());
    state.counters["engine"] = engineErrors;
    state.counters["speex"] = speexErrors;
    // The results are replaced in one step at the end, so a run that throws earlier leaves
    // gResults as it was.
    std::lock_guard const lock(gResultsMutex);
    gResults = std::move(results);
}

/// Runs `measure()` as the benchmark `name`. One that cannot produce its figures fails, and says why.
template <class Measure>
void add(std::string const& name, Measure measure)
{
    // Runs once and reports elapsed time, since work done on the pool's threads would not show in
    // the CPU time of the benchmark's own thread.
    benchmark::RegisterBenchmark(name.c_str(),
                                 [measure](benchmark::State& state) {
                                     try {
                                         for ([[maybe_unused]] auto const iteration : state)
                                             measure(state);
                                     } catch (std::exception const& failure) {
                                         state.SkipWithError(failure.what());
                                     }
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
}

/// The results, once every recording has been decoded, with the graph's runs beside the conditions that they belong
/// to.
sResults joined()
{
    // Comes before the copying, because decoding jobs may still be writing the figures in
    // gGraphRuns.
    gPool->wait();
    std::lock_guard const lock(gResultsMutex);
    sResults results = gResults;
    for (sConditionResult& result : results.conditions) {
        // A condition without a run of the graph keeps its graph figures unset, and the check then
        // skips the graph for it.
        if (auto const run = gGraphRuns.find(result.condition.name()); run != gGraphRuns.end())
            result.graph = run->second;
    }
    return results;
}

} // namespace

void registerBargeIn(sBargeInOptions const& options)
{
    // The part and the thread count are checked before any global changes.
    if (options.part != "all" && options.part != "tune" && options.part != "check")
        throw std::invalid_argument("the part is \"tune\", \"check\" or \"all\"");
    if (options.threads < 1)
        throw std::invalid_argument("at least one thread");
    gOptions = options;
    gPool = std::make_unique<Pool>(options.threads);
    std::vector<sCondition> const conditions = chosenConditions(options);
    if (conditions.empty())
        throw std::invalid_argument("no condition of the grid is chosen");

    add("bargeIn/offline", runOffline);
    for (sCondition const& condition : conditions) {
        if (!condition.inDefault)
            continue;
        // The condition is captured by value, because the benchmark runs after this function and
        // its vector are gone.
        add("bargeIn/graph/" + condition.name(), [condition](benchmark::State& /*state*/) {
            sPathFigures* figures = nullptr;
            {
                std::lock_guard const lock(gResultsMutex);
                // The pointer is used after the lock is released. That works because a std::map
                // does not move its elements when others are added. Clearing the entry lets a
                // repeated run start afresh.
                figures = &gGraphRuns[condition.name()];
                *figures = {};
            }
            measureGraph(material(), condition, *gPool, *figures);
        });
    }
}

bool printBargeInTables()
{
    try {
        sResults const results = joined();
        // Conditions exist only after runOffline, which also built gMaterial, so the pointer is
        // set here. The tail goes from samples to milliseconds: 3200 samples at 16000 Hz give 200.
        if (!results.conditions.empty())
            printTables(results, gMaterial->shape.tail * 1000 / gMaterial->shape.rate);
        return true;
    } catch (std::exception const& failure) {
        std::fprintf(stderr, "zq_bench: cannot decode the graph's recordings: %s\n", failure.what());
        return false;
    }
}

bool checkBargeIn()
{
    sResults const results = joined();
    // A run without offline results counts as failed, so a filter that leaves them out cannot pass
    // for success.
    if (results.conditions.empty()) {
        std::printf("check: nothing was run to check\n");
        return false;
    }
    return check(results, gMaterial->shape.tail * 1000 / gMaterial->shape.rate);
}

} // namespace velora::bench
