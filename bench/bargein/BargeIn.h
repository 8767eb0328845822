// The barge-in benchmark: a recogniser hears a user who talks over the prompt, in a grid of rooms, prompts and noises,
// through the engine alone, through SpeexDSP alone and through the whole graph of a dialogue system's first turn.
#pragma once

#include <filesystem>
#include <string>

namespace velora::bench {

struct sBargeInOptions
{
    std::filesystem::path graph; ///< the host's configuration, with the scenarios "talk_over" and "talk_over_prompt"
    std::filesystem::path engineSettings; ///< replaces the graph's "bsd_file"
    std::filesystem::path keep;           ///< where each condition's sounds are written; empty for nowhere
    bool fullGrid = false;                ///< else the default set
    std::string part = "all";             ///< "tune", "check" or "all"
    std::string conditions;               ///< a pattern that the conditions' names must contain; empty for all
    int threads = 6;                      ///< for the conditions without the clock
};

/// Registers the benchmarks: the conditions without the clock, and one run of the graph for each condition of the
/// default set that was chosen. Throws when an option is not valid.
void registerBargeIn(sBargeInOptions const& options);

/// Waits for the decoding that is left, and prints the tables of what was run, if anything. False when the decoding
/// failed.
bool printBargeInTables();

/// Prints why the engine falls short of its goals, if it does; false then, or when nothing was run to check.
bool checkBargeIn();

} // namespace velora::bench
