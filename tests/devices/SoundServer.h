#pragma once

#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"

#include <sys/types.h>

namespace velora::test {

/// While it exists, a PulseAudio server of the test's own is ALSA's "default" device. That device plays in real time,
/// and its capture side hears exactly what is played, with zeros in between.
class SoundServer
{
public:
    static constexpr int kRate = 22050;

    explicit SoundServer(int channelCount);
    ~SoundServer();
    SoundServer(SoundServer const&) = delete;
    SoundServer& operator=(SoundServer const&) = delete;

    /// False when the server did not come up.
    bool isRunning() const { return running_; }

    /// Ends the server without warning, as if the device was unplugged.
    void kill();

private:
    TempDir folder_;
    pid_t process_ = -1;
    bool running_ = false;
};

/// What was played, if it held no zeros itself. A busy machine may put a gap anywhere.
Samples withoutSilence(Samples samples);

} // namespace velora::test
