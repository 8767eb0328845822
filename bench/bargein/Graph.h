// The whole graph of the demo's first turn, around the demo's room, which runs on the clock.
#pragma once

#include "bench/bargein/Audio.h"
#include "examples/dialogue/Room.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velora::bench {

/// The host's configuration `text` with the engine's settings from `engineSettings` (a "bsd_file").
std::string hostGraph(std::string const& text, std::filesystem::path const& engineSettings);

/// What a room of `echoPath` and `noise` heard in one turn, and what the graph recorded of it.
struct sTurn
{
    dialogue::sCapture capture;
    sSound recording; ///< at the recogniser's rate
};

struct sUserPart
{
    sSound const* speech;
    dialogue::Room::eCue cue;
    double delay;
};

/// The demo's first turn, configured by `graphFile` (in `folder`, where the recording goes too): the microphone opens,
/// then `prompt` (a file in `folder` of `promptSeconds`) plays to its end; the user talks as cued. With no prompt the
/// speaker never plays, and the turn lasts until the user has finished. Throws when a step fails or the library logs
/// an error.
sTurn runTurn(std::filesystem::path const& folder, std::vector<dialogue::sReflection> const& echoPath,
              Samples const& noise, std::optional<sUserPart> const& user, char const* prompt, double promptSeconds);

} // namespace velora::bench
