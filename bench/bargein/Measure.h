// The three ways of a condition: the engine alone and SpeexDSP alone without the clock, and the whole graph with it.
#pragma once

#include "bench/bargein/Material.h"
#include "bench/bargein/Pool.h"
#include "bench/bargein/Results.h"

namespace velora::bench {

/// Hears `condition` and cancels its echo on this thread, and has `pool` decode the outputs into `result`, which
/// must outlive the pool's next wait.
void measureOffline(sMaterial const& material, sCondition const& condition, Pool& pool, sConditionResult& result);

/// The user talking in the room noise `noise` with the speaker silent, through the engine and not.
void measurePromptSilent(sMaterial const& material, int noise, Pool& pool, sPromptSilentResult& result);

/// Runs the turn of `condition` through the graph, and has `pool` decode its recording into `figures`.
void measureGraph(sMaterial const& material, sCondition const& condition, Pool& pool, sPathFigures& figures);

} // namespace velora::bench
