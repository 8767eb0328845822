// Runs the benchmarks that the command line selects, and fails when any of them could not produce its figures.
//
//     zq_bench [--engine_settings=FILE] [--graph=FILE] [--keep_sounds=FOLDER] [--grid=default|full]
//              [--part=all|tune|check] [--conditions=PATTERN] [--threads=N] [--check] [google-benchmark's flags]
#include "bench/bargein/BargeIn.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#ifndef ZQ_SOURCE_DIR
// Must be a string literal, as `main` joins it to the default paths at compile time. With this
// fallback they are relative to the working directory.
#define ZQ_SOURCE_DIR "."
#endif

namespace {

/// Remembers whether a benchmark failed, and leaves the showing to the console's reporter.
class Reporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        // The reporter is called once for each group of runs, so the flag is only ever set here,
        // and a later success does not clear an earlier failure.
        for (Run const& run : runs)
            failed_ = failed_ || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }

    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

/// Takes `--name=value` out of the arguments.
bool takeOption(int& argc, char** argv, char const* name, std::string& value)
{
    // The '=' belongs to the prefix, so `--graph` alone or `--graphs=x` is not taken for
    // `--graph=`.
    std::string const prefix = std::string("--") + name + "=";
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], prefix.c_str(), prefix.size()) == 0) {
            value = argv[index] + prefix.size();
            // Runs up to `argc` itself, so that the null pointer at the end of `argv` moves down
            // too. Only the first occurrence is taken; when the option is absent, `value` keeps
            // the caller's default.
            for (int next = index + 1; next <= argc; ++next)
                argv[next - 1] = argv[next];
            --argc;
            return true;
        }
    }
    return false;
}

/// Takes `--name` out of the arguments.
bool takeFlag(int& argc, char** argv, char const* name)
{
    std::string const flag = std::string("--") + name;
    for (int index = 1; index < argc; ++index) {
        if (argv[index] == flag) {
            for (int next = index + 1; next <= argc; ++next)
                argv[next - 1] = argv[next];
            --argc;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string graph = ZQ_SOURCE_DIR "/examples/dialogue/dialogue.json";
    std::string engineSettings = ZQ_SOURCE_DIR "/examples/dialogue/enhancement.json";
    std::string keep;
    std::string gridName = "default";
    std::string part = "all";
    std::string conditions;
    std::string threads = "6";
    // These must be taken out before the benchmark library sees the arguments, or it would report
    // them as unrecognized and the program would end.
    takeOption(argc, argv, "graph", graph);
    takeOption(argc, argv, "engine_settings", engineSettings);
    takeOption(argc, argv, "keep_sounds", keep);
    takeOption(argc, argv, "grid", gridName);
    takeOption(argc, argv, "part", part);
    takeOption(argc, argv, "conditions", conditions);
    takeOption(argc, argv, "threads", threads);
    bool const check = takeFlag(argc, argv, "check");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    try {
        if (gridName != "default" && gridName != "full")
            throw std::invalid_argument("the grid is \"default\" or \"full\"");
        // `std::stoi` throws when `threads` does not begin with a number or is out of range, and
        // the handler below turns that into a message and a failure. The registration has to come
        // before the benchmarks are run.
        velora::bench::registerBargeIn(
            {graph, engineSettings, keep, gridName == "full", part, conditions, std::stoi(threads)});
    } catch (std::exception const& failure) {
        std::fprintf(stderr, "zq_bench: %s\n", failure.what());
        return EXIT_FAILURE;
    }

    Reporter reporter;
    std::size_t const ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    bool const decoded = velora::bench::printBargeInTables();
    // The check runs only when asked for, and only after the tables have been printed
    // successfully.
    bool const passed = decoded && (!check || velora::bench::checkBargeIn());
    benchmark::Shutdown();
    if (ran == 0)
        std::fputs("zq_bench: no benchmark matches the filter\n", stderr);
    // A filter that matches nothing fails as well, so a mistyped name cannot pass for a good run.
    return ran > 0 && !reporter.failed() && passed ? EXIT_SUCCESS : EXIT_FAILURE;
}
