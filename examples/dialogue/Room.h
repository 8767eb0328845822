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
    sSound echo;
    sSound user;
    sSound microphone; ///< both, and a little noise
};

/// A simulated room with a speaker, a microphone and a user, and an example of a host's own input and output. While it
/// lives, it stands in for the configured devices "microphone" and "speaker".
///
/// Its time is the number of samples that have passed. When the machine holds it up, it catches up afterwards, so the
/// sound and the time stamps are the same under any load.
class Room final : private velora::audio::IAudioInput, private velora::audio::IAudioOutput
{
public:
    enum class eCue
    {
        PromptBegins,
        PromptEnds
    };

    explicit Room(velora::audio::IAudioManager& manager);
    ~Room() override;

    /// Has the user say `speech`, `delay` after the next `cue`.
    void cueUser(sSound const& speech, eCue cue, Seconds delay);

    sCapture lastCapture() const;

private:
    using ResultCode = velora::audio::ResultCode;

    struct sPackage
    {
        Samples samples;
        long long timeStamp;
    };

    struct sReflection
    {
        int delay;
        double gain;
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

    static std::vector<sReflection> makeReflections_();

    void run_();
    Samples play_(long long timeStamp);
    Samples echoOf_(Samples const& played);
    void capture_(Samples const& echo, long long timeStamp);

    velora::audio::IAudioManager& manager_;

    // Only the room's thread uses these.
    std::vector<sReflection> const reflections_ = makeReflections_();
    std::vector<double> inTheAir_;
    std::minstd_rand noise_;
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
