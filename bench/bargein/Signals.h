// The sounds of the barge-in benchmark: the user's speech, the prompts, the echo paths and the noise of the room. All
// of them come out the same on every run.
#pragma once

#include "bench/bargein/Audio.h"
#include "bench/bargein/Grid.h"
#include "examples/dialogue/Room.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velora::bench {

/// The room's rate and chunk.
inline constexpr int kRoomRate = dialogue::kRate;
inline constexpr int kRoomChunk = dialogue::kChunkLength;

/// The host sets the prompt's volume as the demo does.
inline constexpr int kVolume = 70;

/// One sentence of the user's speech, in samples of the speech at the recogniser's rate.
struct sSentence
{
    std::size_t begin; ///< where the voice starts to speak it
    std::size_t end;   ///< where its sound ends
    std::string transcript;
};

struct sSpeech
{
    sSound voice;     ///< at the room's rate
    sSound atSixteen; ///< the same at the recogniser's rate
    std::vector<sSentence> sentences;
    std::string transcript;
};

/// Five sentences of a novel read by a person, with pauses between them.
sSpeech readSpeech();

/// The prompts of each kind, as long as the speech prompt, and each as loud as it while it sounds.
struct sPrompts
{
    sSound speech; ///< espeak-ng's
    sSound music;  ///< notes of piano-like tones, with chords
    sSound noise;  ///< steady noise with the spectrum of speech

    sSound const& of(ePrompt prompt) const;
};
sPrompts makePrompts(std::filesystem::path const& folder);

/// A delay of kEchoDelayMs, then a direct sound and a tail of as much energy, or a tail alone that swells within
/// a few ms; the tail dies away by 60 dB in `tailMs`. The whole path has the power gain `levelDb`.
std::vector<dialogue::sReflection> echoPath(int levelDb, int tailMs, bool direct);

/// `seconds` of the room's noise at `noise.snrDb` below `userDb`, the speech level of the user; empty for none.
Samples roomNoise(sRoomNoise const& noise, double userDb, double seconds);

} // namespace velora::bench
