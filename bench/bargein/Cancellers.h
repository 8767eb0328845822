// Echo cancellers that are handed a microphone and the exact signal that its echo came from.
#pragma once

#include "bench/bargein/Audio.h"

#include <string>

namespace velora::bench {

struct sCancelled
{
    sSound output;        ///< as long as the microphone, and in step with it
    double cpuUsPerFrame; ///< the thread's time in the canceller, per frame
};

/// The frame and the tail in samples that an engine's settings ask for. Throws when the text is not valid settings.
struct sFrameAndTail
{
    int rate;
    int frame;
    int tail;
};
sFrameAndTail frameAndTailOf(std::string const& engineSettings);

/// The library's engine by itself, configured with `engineSettings` (the content of a "bsd_file").
sCancelled cancelWithEngine(std::string const& engineSettings, sSound const& microphone, sSound const& reference);

/// SpeexDSP's echo canceller followed by its preprocessor (noise suppression, with the residual echo suppressed too).
sCancelled cancelWithSpeex(sFrameAndTail const& shape, sSound const& microphone, sSound const& reference);

} // namespace velora::bench
