// The room without the clock: what its microphone hears of a whole prompt and a whole user at once, for the cancellers
// that are handed a perfect reference.
#pragma once

#include "bench/bargein/Audio.h"
#include "examples/dialogue/Room.h"

#include <vector>

namespace velora::bench {

/// The tracks of one turn at the recogniser's rate, equally long. The microphone opens at 0.
struct sTracks
{
    sSound user;
    sSound microphone;
    sSound reference; ///< what the speaker played
    sSound echo;
    double promptAt;  ///< seconds
    double promptEnd; ///< seconds, where the prompt's last sample is played
};

struct sUserSpeech
{
    sSound const* voice; ///< as the user would say it at full level, at the room's rate
    double delay;        ///< after the prompt's start
};

/// A turn as the demo's room would hear it: `prompt` played at the demo's volume half a second after the microphone
/// opens (never, when it is empty), and `user` talking. The turn lasts until the prompt or the user is done, and a
/// second more.
sTracks hearTurn(sSound const& prompt, std::vector<dialogue::sReflection> const& echoPath, Samples const& noise,
                 sUserSpeech const* user);

/// The room's tracks at the recogniser's rate.
sTracks tracksOf(dialogue::sCapture const& capture, double promptAt, double promptEnd);

} // namespace velora::bench
