// A room in which a prompt is played and a user talks, and measurements of what an echo canceller made of it.
#pragma once

#include "tests/support/Signals.h"

#include <functional>

namespace velora::test {

/// A "bsd_file" for one microphone and one reference at 16000 Hz. `changes` are members that replace the usual ones.
std::string engineSettings(std::string const& changes = "");

/// What a microphone hears of `played`: 20 ms late, with a tail of 60 ms, 6 dB lower. Each seed is another room.
Samples echoOf(Samples const& played, int rate, unsigned int seed = 1);

/// a + gain × b, as long as `a`.
Samples mix(Samples a, Samples const& b, double gain = 1);

/// Six seconds of a prompt, of its echo, and of a user who is a little louder than the echo.
struct EchoScene
{
    /// Cleans a microphone signal, with a canceller that has heard nothing before.
    using Canceller = std::function<Samples(Samples const& microphone, Samples const& reference)>;

    struct sDoubleTalk
    {
        double echoReductionDb;
        double userLossDb;
    };

    explicit EchoScene(int sampleRate = 16000);

    /// How much lower `after` is than `before`, from the third second on.
    double dropDb(Samples const& before, Samples const& after) const;

    /// The user talks over the prompt from `start` seconds on. The scene runs twice, once with the user's sign
    /// turned: half the sum of the outputs is what is left of the echo, and half their difference is the user.
    sDoubleTalk measureDoubleTalk(Canceller const& cancel, double start) const;

    int rate;
    Samples prompt;
    Samples echo;
    Samples user;
    Samples silence;
};

} // namespace velora::test
