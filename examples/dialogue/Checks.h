// Compares the recordings with what happened in the simulated room. Each check prints its figures.
#pragma once

#include "examples/dialogue/Room.h"

namespace dialogue {

/// The recording holds the user, and from the third second on the prompt in it is at least 20 dB down.
bool checkTalkOver(sCapture const& capture, sSound const& recording);

/// The recording is an unbroken piece of the capture, with the whole answer and none of the prompt.
bool checkAnswer(char const* name, sCapture const& capture, sSound const& recording);

} // namespace dialogue
