// The figures of the barge-in benchmark, as its runs leave them for the tables and the check.
#pragma once

#include "bench/bargein/Grid.h"
#include "bench/bargein/Scoring.h"

#include <cmath>
#include <optional>
#include <vector>

namespace velora::bench {

/// What one path (the graph, the engine, SpeexDSP or none at all) made of one condition.
struct sPathFigures
{
    sScore score;
    double echoReductionDb = NAN; ///< with the user silent, once the canceller has learned; NAN when not measured
    double cpuUsPerFrame = NAN;
};

struct sConditionResult
{
    sCondition condition;
    sPathFigures engine;
    sPathFigures speex;
    std::optional<sPathFigures> graph;
};

/// The user talking with the speaker silent, in one noise of the room.
struct sPromptSilentResult
{
    int noise; ///< index into kRoomNoises
    sScore microphone;
    sScore engine;
    double noiseReductionDb; ///< the engine's, before the user talks
};

struct sResults
{
    int words = 0;
    std::vector<sConditionResult> conditions;
    std::vector<sPromptSilentResult> promptSilent;
};

} // namespace velora::bench
