/*
 * Prints the benchmark's results to standard output as Markdown tables, each cell made into text
 * first and each row written by one shared function. Figures pass through `number`, which turns
 * NaN into an empty cell, so a figure that was not measured leaves a gap and not a false zero. The
 * two tables by class get their rows from `sumOf`, called once per class: one over all the class's
 * conditions, the other only over those that the graph ran. Header and row are separate lists, so
 * a column added to one needs its cell at the same place in the other.
 */
#include "bench/bargein/Tables.h"

#include "bench/bargein/Classes.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace velora::bench {
namespace {

// Adds field by field, so a figure that joins `sScore` has to be added here too, or the class sums
// leave it out.
void addTo(sScore& sum, sScore const& score)
{
    sum.utteranceErrors += score.utteranceErrors;
    sum.wholeErrors += score.wholeErrors;
    sum.falseWords += score.falseWords;
}

// NaN in `sofar` means that there is no value yet. A NaN in `value` is passed over, because
// std::min returns its first argument when the comparison is false, so the order of the two
// arguments matters. NaN, 24.5, NaN and 18.0 in turn give 18.0.
double lowest(double sofar, double value)
{
    return std::isnan(sofar) ? value : std::min(sofar, value);
}

// Rounds to `decimals` places: 12.34 gives "12" by default and "12.3" with one decimal.
std::string number(double value, int decimals = 0)
{
    if (std::isnan(value))
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Cells go out unescaped, so a "|" within one would start another column. An empty cell still gets
// its bars, which keeps the later ones under their titles.
void printRow(std::vector<std::string> const& cells)
{
    std::printf("|");
    for (std::string const& text : cells)
        std::printf(" %s |", text.c_str());
    std::printf("\n");
}

void printHeader(std::vector<std::string> const& titles)
{
    printRow(titles);
    // Markdown takes the first row for a header only when a row of dashes with as many cells
    // follows it.
    printRow(std::vector<std::string>(titles.size(), "---"));
}

void printConditions(sResults const& results)
{
    std::printf("\nBarge-in, condition by condition: word errors in %d words, decoded utterance by utterance and as a "
                "whole; words heard while only the prompt plays; echo reduction with the user silent\n\n",
                results.words);
    printHeader({"condition", "part", "utterances: engine", "SpeexDSP", "graph", "whole: engine", "SpeexDSP", "graph",
                 "prompt only: engine", "SpeexDSP", "graph", "echo reduction (dB): engine", "SpeexDSP",
                 "CPU per frame (µs): engine", "SpeexDSP"});
    for (sConditionResult const& result : results.conditions) {
        // Takes the figure as a pointer to member, so that one lambda serves all three graph
        // columns. The cell stays empty where the graph did not run, as there is no score to read.
        auto const graph = [&result](double sScore::*figure) {
            return result.graph ? words(result.graph->score.*figure) : std::string();
        };
        printRow({result.condition.name(), result.condition.tune ? "tune" : "check",
                  words(result.engine.score.utteranceErrors), words(result.speex.score.utteranceErrors),
                  graph(&sScore::utteranceErrors), words(result.engine.score.wholeErrors),
                  words(result.speex.score.wholeErrors), graph(&sScore::wholeErrors),
                  words(result.engine.score.falseWords), words(result.speex.score.falseWords),
                  graph(&sScore::falseWords), number(result.engine.echoReductionDb, 1),
                  number(result.speex.echoReductionDb, 1), number(result.engine.cpuUsPerFrame),
                  number(result.speex.cpuUsPerFrame)});
    }
}

void printSummary(sResults const& results, int tailMs)
{
    std::printf("\nBarge-in by class: the engine alone and SpeexDSP alone, each given a perfect reference; word errors "
                "summed over the class's conditions, each of %d words; the lowest echo reduction where the engine's "
                "tail of %d ms covers the room\n\n",
                results.words, tailMs);
    printHeader({"class", "conditions", "utterances: engine", "SpeexDSP", "whole: engine", "SpeexDSP",
                 "prompt only: engine", "SpeexDSP", "echo reduction (dB): engine", "SpeexDSP",
                 "CPU per frame (µs): engine", "SpeexDSP"});
    // Each class tests every condition for itself, so a condition counts in each class that holds
    // it, and the rows need not add up to a total.
    for (sClass const& group : classes()) {
        sClassSums const sums = sumOf(results, group.holds, tailMs, false);
        // A class without conditions would show zero errors, which reads like a perfect result, so
        // it gets no row.
        if (sums.conditions == 0)
            continue;
        printRow({group.label, std::to_string(sums.conditions), words(sums.engine.utteranceErrors),
                  words(sums.speex.utteranceErrors), words(sums.engine.wholeErrors), words(sums.speex.wholeErrors),
                  words(sums.engine.falseWords), words(sums.speex.falseWords), number(sums.engineEchoDb, 1),
                  number(sums.speexEchoDb, 1), number(sums.engineUs), number(sums.speexUs)});
    }
}

void printGraphSummary(sResults const& results, int tailMs)
{
    // A predicate that accepts everything, with `graphOnly` set, counts the conditions that the
    // graph ran. With none, the heading and an empty table are left out.
    if (sumOf(
            results, [](sCondition const&) { return true; }, tailMs, true)
            .conditions == 0)
        return;
    std::printf("\nBarge-in by class, through the whole graph: the conditions that it ran, beside the engine alone and "
                "SpeexDSP alone in the same conditions\n\n");
    printHeader({"class", "conditions", "utterances: graph", "engine", "SpeexDSP", "whole: graph", "engine", "SpeexDSP",
                 "prompt only: graph", "engine", "SpeexDSP"});
    for (sClass const& group : classes()) {
        // With `graphOnly` the engine and SpeexDSP are summed over the very conditions that the
        // graph ran. Without it their sums could cover more conditions than the graph's, and the
        // columns would not compare.
        sClassSums const sums = sumOf(results, group.holds, tailMs, true);
        if (sums.conditions == 0)
            continue;
        printRow({group.label, std::to_string(sums.conditions), words(sums.graph.utteranceErrors),
                  words(sums.engine.utteranceErrors), words(sums.speex.utteranceErrors), words(sums.graph.wholeErrors),
                  words(sums.engine.wholeErrors), words(sums.speex.wholeErrors), words(sums.graph.falseWords),
                  words(sums.engine.falseWords), words(sums.speex.falseWords)});
    }
}

void printPromptSilent(sResults const& results)
{
    std::printf("\nPrompt silent: the user alone in the room's noise, word errors in %d words\n\n", results.words);
    printHeader(
        {"room noise", "utterances: microphone", "engine", "whole: microphone", "engine", "noise reduction (dB)"});
    for (sPromptSilentResult const& result : results.promptSilent) {
        // `noise` is an index into `kRoomNoises` and is not checked here, so it must be in range.
        printRow({kRoomNoises[result.noise].name, words(result.microphone.utteranceErrors),
                  words(result.engine.utteranceErrors), words(result.microphone.wholeErrors),
                  words(result.engine.wholeErrors), number(result.noiseReductionDb, 1)});
    }
}

} // namespace

std::string words(double value)
{
    return number(value, 1);
}

// Goes over the conditions once. Errors are added up, echo reductions keep their minimum, and CPU
// times are added up and then divided. When no condition qualifies, the counts and times stay 0
// and the echo figures NaN.
sClassSums sumOf(sResults const& results, std::function<bool(sCondition const&)> const& holds, int tailMs,
                 bool graphOnly)
{
    sClassSums sums;
    for (sConditionResult const& result : results.conditions) {
        if (!holds(result.condition) || (graphOnly && !result.graph))
            continue;
        ++sums.conditions;
        addTo(sums.engine, result.engine.score);
        addTo(sums.speex, result.speex.score);
        // Without `graphOnly` the graph's sum may cover fewer conditions than the other two, and
        // `graphConditions` tells how many.
        if (result.graph) {
            ++sums.graphConditions;
            addTo(sums.graph, result.graph->score);
        }
        // The bound is inclusive: with a tail of 100 ms, a condition of 100 ms counts and one of
        // 101 ms does not. Only the echo figures depend on it; a condition beyond the tail still
        // adds its errors and CPU time.
        if (result.condition.echoMs() <= tailMs) {
            sums.engineEchoDb = lowest(sums.engineEchoDb, result.engine.echoReductionDb);
            sums.speexEchoDb = lowest(sums.speexEchoDb, result.speex.echoReductionDb);
        }
        sums.engineUs += result.engine.cpuUsPerFrame;
        sums.speexUs += result.speex.cpuUsPerFrame;
    }
    // Guards the division, since 0 / 0 would turn the times into NaN. Each condition weighs the
    // same: 40 and 60 µs give 50.
    if (sums.conditions > 0) {
        sums.engineUs /= sums.conditions;
        sums.speexUs /= sums.conditions;
    }
    return sums;
}

void printTables(sResults const& results, int tailMs)
{
    printConditions(results);
    printSummary(results, tailMs);
    printGraphSummary(results, tailMs);
    printPromptSilent(results);
    // The blank line ends the last table, so that text printed later does not become part of it.
    std::printf("\n");
}

} // namespace velora::bench
