#include "bench/bargein/Check.h"

#include "bench/bargein/Classes.h"
#include "bench/bargein/Tables.h"

#include <cstdio>
#include <string>

namespace velora::bench {
namespace {

/// The recogniser's own jitter: a change of rounding moves a condition by this many errors either way. Even in the mean
/// of the passes from several starts, starting each a millisecond later moved a condition by about 1 error in the root
/// mean square.
constexpr double kJitter = 3;
/// Once it has learned a room that its tail covers, the engine leaves no echo that a recogniser would make words of.
constexpr double kLeastEchoReductionDb = 30;
/// What the engine may cost a clean voice, in words.
constexpr double kCleanVoiceCost = 2;
/// Small boards are a target: the engine may take at most this many times the CPU time of SpeexDSP's canceller and
/// preprocessor, measured on the same threads beside it.
constexpr double kMostCpuTimes = 2;

class Verdict
{
public:
    void require(bool ok, std::string const& why)
    {
        if (ok)
            return;
        ++failures_;
        std::printf("check: %s\n", why.c_str());
    }

    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

/// Fewer errors than SpeexDSP's, or none where it has none either.
bool beats(double path, double speex)
{
    return path < speex || (path == 0 && speex == 0);
}

void checkClasses(Verdict& verdict, sResults const& results, int tailMs, char const* path, bool graph)
{
    for (sClass const& group : classes()) {
        if (!group.checked)
            continue;
        sClassSums const sums = sumOf(results, group.holds, tailMs, graph);
        if (sums.conditions == 0)
            continue;
        sScore const& own = graph ? sums.graph : sums.engine;
        auto const compare = [&](char const* what, double sScore::*figure) {
            verdict.require(beats(own.*figure, sums.speex.*figure),
                            std::string(path) + " does not beat SpeexDSP in the class \"" + group.label + "\" on " +
                                what + ": " + words(own.*figure) + " against " + words(sums.speex.*figure) + " in " +
                                std::to_string(sums.conditions) + " conditions");
        };
        compare("word errors per utterance", &sScore::utteranceErrors);
        compare("word errors over the whole recording", &sScore::wholeErrors);
        compare("words heard while only the prompt plays", &sScore::falseWords);
    }
}

void checkConditions(Verdict& verdict, sResults const& results, int tailMs)
{
    for (sConditionResult const& result : results.conditions) {
        std::string const name = result.condition.name();
        auto const within = [&](char const* path, sScore const& own, char const* what, double sScore::*figure) {
            verdict.require(own.*figure <= result.speex.score.*figure + kJitter,
                            std::string(path) + " makes more than " + words(kJitter) + " " + what +
                                " more than SpeexDSP in " + name + ": " + words(own.*figure) + " against " +
                                words(result.speex.score.*figure));
        };
        within("the engine", result.engine.score, "errors per utterance", &sScore::utteranceErrors);
        within("the engine", result.engine.score, "errors over the whole recording", &sScore::wholeErrors);
        if (result.graph) {
            within("the graph", result.graph->score, "errors per utterance", &sScore::utteranceErrors);
            within("the graph", result.graph->score, "errors over the whole recording", &sScore::wholeErrors);
        }
        if (result.condition.echoMs() <= tailMs) {
            char figure[32];
            std::snprintf(figure, sizeof figure, "%.1f", result.engine.echoReductionDb);
            verdict.require(result.engine.echoReductionDb >= kLeastEchoReductionDb,
                            "the engine takes the echo only " + std::string(figure) + " dB down in " + name +
                                ", which its tail of " + std::to_string(tailMs) + " ms covers");
        }
    }
}

void checkCpu(Verdict& verdict, sResults const& results, int tailMs)
{
    sClassSums const all = sumOf(
        results, [](sCondition const&) { return true; }, tailMs, false);
    char why[128];
    std::snprintf(why, sizeof why,
                  "the engine takes more than %.0f times SpeexDSP's CPU time per frame: %.0f µs against %.0f",
                  kMostCpuTimes, all.engineUs, all.speexUs);
    verdict.require(all.engineUs <= kMostCpuTimes * all.speexUs, why);
}

void checkPromptSilent(Verdict& verdict, sResults const& results)
{
    for (sPromptSilentResult const& result : results.promptSilent) {
        auto const costs = [&](char const* what, double sScore::*figure) {
            double const cost = result.engine.*figure - result.microphone.*figure;
            verdict.require(cost <= kCleanVoiceCost, std::string("with the prompt silent in the room noise ") +
                                                         kRoomNoises[result.noise].name + ", the engine costs " +
                                                         words(cost) + " words " + what);
        };
        costs("per utterance", &sScore::utteranceErrors);
        costs("over the whole recording", &sScore::wholeErrors);
    }
}

} // namespace

bool check(sResults const& results, int tailMs)
{
    Verdict verdict;
    checkClasses(verdict, results, tailMs, "the engine", false);
    checkClasses(verdict, results, tailMs, "the graph", true);
    checkConditions(verdict, results, tailMs);
    if (!results.conditions.empty())
        checkCpu(verdict, results, tailMs);
    checkPromptSilent(verdict, results);
    if (verdict.failures() == 0)
        std::printf("check: passed in %zu conditions\n", results.conditions.size());
    else
        std::printf("check: %d goals missed\n", verdict.failures());
    return verdict.failures() == 0;
}

} // namespace velora::bench
