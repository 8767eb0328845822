// A simulated room in real time: a speaker, a microphone and a user, as a host's own input and output.
#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/api/IAudioManager.h"
#include "audio/api/IAudioOutput.h"
#include "bench/bargein/Audio.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace velora::bench {

/// The room's format: that of the configured devices and of the prompts.
constexpr int kRoomRate = 22050;
constexpr int kRoomChunk = 441;

/// What reached the microphone during one capture. The tracks are equally long and in step.
struct sCapture
{
    sSound played; ///< what the speaker played meanwhile: the perfect reference
    sSound echo;
    sSound user;
    sSound microphone; ///< echo, user and a little noise
};

/// While it lives, it stands in for the configured devices "microphone" and "speaker".
///
/// It runs on the clock, because the reference channel aligns the prompt by the times at which it is played and heard.
/// When the machine holds it or the library up, it waits and catches up afterwards, so that its sound has no gaps.
class Room final : private audio::IAudioInput, private audio::IAudioOutput
{
public:
    enum class eCue
    {
        Now,
        PromptBegins
    };

    /// The speaker reaches the microphone through `echoPath`, an impulse response at the room's rate.
    Room(audio::IAudioManager& manager, std::vector<double> echoPath);
    ~Room() override;
    Room(Room const&) = delete;
    Room& operator=(Room const&) = delete;

    /// Has the user say `speech`, `delay` seconds after the next `cue`.
    void cueUser(Samples const& speech, eCue cue, double delay);

    /// True when the user has said all that was cued.
    bool userIsDone() const;

    sCapture lastCapture() const;

private:
    using ResultCode = audio::ResultCode;

    struct sPackage
    {
        Samples samples;
        long long timeStamp;
    };

    // Both the input and the output
    ResultCode getAudioFormat(audio::IAudioFormat*& format) override;
    ResultCode open() override { return audio::RC_OK; }
    ResultCode close() override { return audio::RC_OK; }

    // The input
    ResultCode startCapture() override;
    ResultCode stopCapture() override;
    ResultCode read(audio::Array<short>& samples, long long& timeStamp) override;

    // The output
    void getBufferCount(int& count) override;
    ResultCode write(audio::Array<short> const& samples) override;
    ResultCode abort() override;
    ResultCode endOfData() override;

    void run_();
    bool libraryKeepsUp_() const;
    Samples play_(long long timeStamp);
    Samples echoOf_(Samples const& played);
    void capture_(Samples const& played, Samples const& echo, long long timeStamp);

    audio::IAudioManager& manager_;

    // Only the room's thread uses these.
    std::vector<double> const echoPath_;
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

} // namespace velora::bench
