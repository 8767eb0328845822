#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioOutput.h"
#include "examples/dialogue/Sound.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace dialogue {

/// What reached the microphone during one capture. The tracks are equally long.
struct sCapture
{
    sSound played; ///< what the speaker played meanwhile: a perfect reference for the echo
    sSound echo;
    sSound user;
    sSound microphone; ///< both, and a little noise
};

/// The speaker's sound reaches the microphone as these echoes, in the order of their delays.
struct sReflection
{
    int delay; ///< in samples
    double gain;
};

/// How a room turns what its speaker plays and what its user says into what its microphone hears: the echo, and the
/// recording's own faint noise with any noise of the room on top. The room's thread uses it a chunk at a time; a
/// benchmark can hear whole sounds at once, and hears exactly what the room would.
class Acoustics
{
public:
    /// `noise` is added to the microphone sample by sample, and starts again when it has run out.
    explicit Acoustics(std::vector<sReflection> reflections, Samples noise = {});

    /// The echo of `played`, which continues what was played before.
    Samples echoOf(Samples const& played);

    /// The microphone's sound of `echo` and `user`, which are equally long.
    Samples hear(Samples const& echo, Samples const& user);

private:
    std::vector<sReflection> reflections_;
    std::vector<double> inTheAir_;
    Samples noise_;
    std::size_t noiseAt_ = 0;
    std::minstd_rand floor_;
};

/// A simulated room with a speaker, a microphone and a user, and an example of a host's own input and output. While it
/// lives, it stands in for the configured devices "microphone" and "speaker".
///
/// Its time is the number of samples that have passed. When the machine holds it or the library up, it waits and
/// catches up afterwards, so its sound and its time stamps have no gaps under any load.
class Room final : private velora::audio::IAudioInput, private velora::audio::IAudioOutput
{
public:
    enum class eCue
    {
        CaptureBegins,
        PromptBegins,
        PromptEnds
    };

    /// The user speaks at this fraction of the level of the speech that is cued.
    static constexpr double kUserGain = 0.5;

    using sReflection = dialogue::sReflection;

    /// The first one arrives after 20 ms, and the others die away within 60 ms more.
    static std::vector<sReflection> smallRoom();

    explicit Room(velora::audio::IAudioManager& manager, std::vector<sReflection> reflections = smallRoom(),
                  Samples noise = {});
    ~Room() override;

    /// Has the user say `speech`, `delay` after the next `cue`.
    void cueUser(sSound const& speech, eCue cue, Seconds delay);

    /// True when the user has said all that was cued.
    bool userIsDone() const;

    sCapture lastCapture() const;

private:
    using ResultCode = velora::audio::ResultCode;

    struct sPackage
    {
        Samples samples;
        long long timeStamp;
    };

    // Both the input and the output
    ResultCode getAudioFormat(velora::audio::IAudioFormat*& format) override;
    ResultCode open() override { return velora::audio::RC_OK; }
    ResultCode close() override { return velora::audio::RC_OK; }

    // The input
    ResultCode startCapture() override;
    ResultCode stopCapture() override;
    ResultCode read(velora::audio::Array<short>& samples, long long& timeStamp) override;

    // The output
    void getBufferCount(int& count) override;
    ResultCode write(velora::audio::Array<short> const& samples) override;
    ResultCode abort() override;
    ResultCode endOfData() override;

    void run_();
    bool libraryKeepsUp_() const;
    Samples play_(long long timeStamp);
    void capture_(Samples const& played, Samples const& echo, long long timeStamp);

    velora::audio::IAudioManager& manager_;

    // Only the room's thread uses these.
    Acoustics acoustics_;
    bool wasPlaying_ = false;

    /// Held while a chunk leaves the speaker, so that an abort can wait for its announcement. Comes before `mutex_`.
    std::recursive_mutex playMutex_;

    /// Guards all that follows.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool leaving_ = false;

    std::deque<Samples> toPlay_;
    bool moreToPlay_ = false;

    std::deque<short> toSay_;
    std::optional<eCue> awaitedCue_;

    bool capturing_ = false;
    std::deque<sPackage> toRead_;
    sCapture lastCapture_;

    std::thread thread_;
};

} // namespace dialogue
