// What a dialogue system's recogniser makes of a recording: one utterance at a time, as the segmentation cuts them,
// the whole recording, and the words it hears while only the prompt plays.
#pragma once

#include "bench/bargein/Audio.h"
#include "bench/bargein/Pool.h"
#include "bench/bargein/Recogniser.h"
#include "bench/bargein/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace velora::bench {

/// A stretch of a track, in seconds.
struct sSpan
{
    double from;
    double to;
};

/// How the segmentation cuts an utterance out of the stream.
struct sCutting
{
    double leadIn;   ///< seconds of audio that it hands on from before the speech starts
    double trailing; ///< seconds of silence after the speech that end the utterance
};

/// The segmentation module "segmentation" of the host's configuration `graphText`, on chunks of `chunkSeconds`.
sCutting cuttingOf(std::string const& graphText, double chunkSeconds);

/// Each sentence as the segmentation would hand it on, with the user's speech starting at `userAt` seconds. An
/// utterance ends where the next one begins.
std::vector<sSpan> utterances(sSpeech const& speech, double userAt, sCutting const& cutting);

/// The stretches of at least a second between `promptFrom` and `promptTo` where only the prompt plays: before the
/// first utterance and after the last.
std::vector<sSpan> promptOnly(std::vector<sSpan> const& utterances, double promptFrom, double promptTo);

sSound cut(sSound const& sound, sSpan span);

/// Each figure is the mean over the places of the cut at which a stretch is decoded.
struct sScore
{
    double utteranceErrors = 0; ///< in the utterances, each decoded by itself
    double wholeErrors = 0;     ///< in the whole recording, decoded at once
    double falseWords = 0;      ///< words heard where only the prompt plays
};

/// Has `pool` hear `track` and add what it heard to `into`, which must outlive the pool's next wait: each utterance,
/// the whole and each stretch of `quiet`, from each place of its cut, is a decoding pass of its own, by a decoder of
/// its own, since a decoder carries some of what it heard into its next pass. The user says `speech` in `spans`, and
/// only the prompt plays in `quiet`.
void scoreLater(Pool& pool, std::shared_ptr<sSound const> const& track, sSpeech const& speech,
                std::vector<sSpan> const& spans, std::vector<sSpan> const& quiet, sScore& into);

} // namespace velora::bench
