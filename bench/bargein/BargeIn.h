// The barge-in benchmark: a recogniser hears a user who talks over the prompt, through the whole graph of a dialogue
// system's first turn, and through SpeexDSP alone for comparison.
#pragma once

#include <filesystem>

namespace velora::bench {

struct sBargeInOptions
{
    std::filesystem::path graph; ///< the host's configuration, with the scenarios "talk_over" and "talk_over_prompt"
    std::filesystem::path engineSettings; ///< replaces the graph's "bsd_file"
    std::filesystem::path keep;           ///< where each condition's sounds are written; empty for nowhere
};

/// Registers one benchmark for each condition.
void registerBargeIn(sBargeInOptions const& options);

/// Prints the table of the conditions that were run, if any.
void printBargeInTables();

} // namespace velora::bench
