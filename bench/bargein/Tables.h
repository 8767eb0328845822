// The tables of the barge-in benchmark, in Markdown.
#pragma once

#include "bench/bargein/Results.h"

#include <functional>
#include <string>

namespace velora::bench {

/// Condition by condition, then one summary row per class, then the prompt-silent runs. `tailMs` is the engine's
/// configured tail: the echo reduction counts where it covers the room.
void printTables(sResults const& results, int tailMs);

/// A figure of words, with the one decimal that a mean over the places of the cut has.
std::string words(double value);

/// The sums over the conditions of `results` that `holds` (and that the graph ran, with `graphOnly`): the errors,
/// the lowest echo reduction where `tailMs` covers the room, and the mean CPU time.
struct sClassSums
{
    int conditions = 0;
    sScore engine;
    sScore speex;
    sScore graph;
    int graphConditions = 0;
    double engineEchoDb = NAN;
    double speexEchoDb = NAN;
    double engineUs = 0;
    double speexUs = 0;
};
sClassSums sumOf(sResults const& results, std::function<bool(sCondition const&)> const& holds, int tailMs,
                 bool graphOnly);

} // namespace velora::bench
