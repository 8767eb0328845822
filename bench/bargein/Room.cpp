/*
 * Runs a simulated room in 20 ms chunks on a thread of its own. Each round takes a chunk that the
 * library wrote, if there is one, convolves it with the echo path, adds the user's cued speech and
 * a little noise, and queues the sum for the library to read. Calls such as `write` and `read`
 * change the queues under `mutex_` and wake the thread, which keeps to the clock but waits for a
 * library that falls behind. The user speaks on whether or not a capture runs.
 */
#include "bench/bargein/Room.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace velora::bench {

using namespace audio;

namespace {

// 1000 * 441 / 22050 is exactly 20. A chunk size that left a remainder would be truncated here,
// and the room would run too fast.
constexpr std::chrono::milliseconds kChunkTime{1000 * kRoomChunk / kRoomRate};
constexpr int kBufferCount = 16;
constexpr double kNoiseAmplitude = 8;

/// From -1 to 1, and the same with every standard library.
double randomValue(std::minstd_rand& generator)
{
    return 2.0 * static_cast<double>(generator()) / std::minstd_rand::max() - 1;
}

// The limits are `long` to match what lround returns. A sum of 40000 becomes 32767 instead of
// wrapping round.
short toSample(double value)
{
    return static_cast<short>(std::clamp(std::lround(value), -32768L, 32767L));
}

sCapture emptyCapture()
{
    return {{kRoomRate, {}}, {kRoomRate, {}}, {kRoomRate, {}}, {kRoomRate, {}}};
}

} // namespace

Room::Room(IAudioManager& manager, std::vector<double> echoPath)
    : manager_(manager),
      echoPath_(std::move(echoPath)),
      inTheAir_(kRoomChunk + echoPath_.size()),
      lastCapture_(emptyCapture())
{
    if (manager_.addAudioInput("microphone", this) != RC_OK)
        throw std::runtime_error("cannot add the room's microphone");
    // No destructor runs when a constructor throws, so the microphone has to be taken back here.
    if (manager_.addAudioOutput("speaker", this) != RC_OK) {
        manager_.removeAudioInput("microphone");
        throw std::runtime_error("cannot add the room's speaker");
    }
    // Started last, because `run_` uses the other members from its first round.
    thread_ = std::thread(&Room::run_, this);
}

Room::~Room()
{
    // The thread keeps running while the devices are removed and is told to leave only afterwards.
    // It must be joined before the members it uses are destroyed.
    manager_.removeAudioOutput("speaker");
    manager_.removeAudioInput("microphone");
    {
        std::lock_guard const lock(mutex_);
        leaving_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void Room::cueUser(Samples const& speech, eCue cue, double delay)
{
    std::lock_guard const lock(mutex_);
    // The delay is silence at the head of the same queue: 0.5 s becomes 11025 zeros, and
    // `userIsDone` stays false while they pass. Assigning also drops whatever was left of an
    // earlier cue.
    toSay_.assign(static_cast<std::size_t>(delay * kRoomRate), 0);
    toSay_.insert(toSay_.end(), speech.begin(), speech.end());
    awaitedCue_ = cue == eCue::Now ? std::nullopt : std::optional(cue);
}

bool Room::userIsDone() const
{
    std::lock_guard const lock(mutex_);
    return toSay_.empty();
}

sCapture Room::lastCapture() const
{
    std::lock_guard const lock(mutex_);
    return lastCapture_;
}

// What the library calls

ResultCode Room::getAudioFormat(IAudioFormat*& format)
{
    return IAudioFormat::create(ST_PCM_16BIT, kRoomRate, kRoomChunk, 1, format);
}

ResultCode Room::startCapture()
{
    std::lock_guard const lock(mutex_);
    capturing_ = true;
    toRead_.clear();
    lastCapture_ = emptyCapture();
    return RC_OK;
}

ResultCode Room::stopCapture()
{
    std::lock_guard const lock(mutex_);
    capturing_ = false;
    // Unread packages hold the thread back only during a capture, so it may now go on.
    changed_.notify_one();
    return RC_OK;
}

ResultCode Room::read(Array<short>& samples, long long& timeStamp)
{
    std::lock_guard const lock(mutex_);
    if (toRead_.empty())
        return RC_ERROR;
    samples.appendAll(kRoomChunk, toRead_.front().samples.data());
    timeStamp = toRead_.front().timeStamp;
    toRead_.pop_front();
    changed_.notify_one();
    return RC_OK;
}

void Room::getBufferCount(int& count)
{
    count = kBufferCount;
}

ResultCode Room::write(Array<short> const& samples)
{
    std::lock_guard const lock(mutex_);
    toPlay_.emplace_back(samples.begin(), samples.end());
    // From here until `endOfData`, the thread leaves the last chunk in the queue unplayed until
    // another one joins it.
    moreToPlay_ = true;
    changed_.notify_one();
    return RC_OK;
}

ResultCode Room::endOfData()
{
    std::lock_guard const lock(mutex_);
    moreToPlay_ = false;
    changed_.notify_one();
    return RC_OK;
}

ResultCode Room::abort()
{
    // Waits for a chunk that `play_` is announcing. The mutex is recursive, so an abort from
    // inside that announcement, on the room's own thread, does not block itself.
    std::lock_guard const playing(playMutex_);
    std::deque<Samples> dropped;
    {
        std::lock_guard const lock(mutex_);
        dropped.swap(toPlay_);
    }
    for (; !dropped.empty(); dropped.pop_front())
        manager_.announceProcessedData(this, kNoTimeStamp);
    return endOfData();
}

// The room's thread

void Room::run_()
{
    auto const begin = std::chrono::steady_clock::now();
    std::uint32_t const firstTimeStamp = Vantrel_PAL_getCurrentTime();
    for (auto time = kChunkTime;; time += kChunkTime) {
        // Deadlines count from `begin`, so lateness does not add up: after a hold-up, the overdue
        // rounds follow without sleep until the clock is met again.
        std::this_thread::sleep_until(begin + time);
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return leaving_ || libraryKeepsUp_(); });
            if (leaving_)
                return;
        }
        // The chunk's nominal time, not the moment it is handled, so a late round keeps its place.
        // Sound played and sound heard in one round share it.
        auto const timeStamp = static_cast<std::uint32_t>(firstTimeStamp + time.count());
        Samples played = play_(timeStamp);
        played.resize(kRoomChunk);
        capture_(played, echoOf_(played), timeStamp);
    }
}

/// A sound card would run dry when the prompt is late, or run ahead of a slow reader. The room can afford to wait.
bool Room::libraryKeepsUp_() const
{
    return (!moreToPlay_ || toPlay_.size() > 1) && (!capturing_ || toRead_.empty());
}

Samples Room::play_(long long timeStamp)
{
    std::lock_guard const playing(playMutex_);
    Samples played;
    {
        std::lock_guard const lock(mutex_);
        bool const isPlaying = !toPlay_.empty();
        // The exchange stands first so that `wasPlaying_` is updated on every chunk. The cue is
        // met before `capture_` handles this same chunk, so the user's delay counts from the
        // prompt's first sample.
        if (!std::exchange(wasPlaying_, isPlaying) && isPlaying && awaitedCue_ == eCue::PromptBegins)
            awaitedCue_.reset();
        if (!isPlaying)
            return played;
        played = std::move(toPlay_.front());
        toPlay_.pop_front();
    }

    // Without `mutex_`: the library may write the next chunk from inside this call.
    manager_.announceProcessedData(this, timeStamp);
    return played;
}

// Adds each sample's echo to the future it falls in, then hands out the first chunk and shifts the
// rest forward. With a gain at lag 500, sample 0 lands at index 500 and is heard at index 59 of
// the next chunk.
Samples Room::echoOf_(Samples const& played)
{
    for (std::size_t lag = 0; lag < echoPath_.size(); ++lag) {
        double const gain = echoPath_[lag];
        if (gain != 0) {
            for (std::size_t n = 0; n < played.size(); ++n)
                inTheAir_[lag + n] += gain * played[n];
        }
    }
    Samples echo(kRoomChunk);
    std::transform(inTheAir_.begin(), inTheAir_.begin() + kRoomChunk, echo.begin(), toSample);
    inTheAir_.erase(inTheAir_.begin(), inTheAir_.begin() + kRoomChunk);
    inTheAir_.resize(inTheAir_.size() + kRoomChunk);
    return echo;
}

void Room::capture_(Samples const& played, Samples const& echo, long long timeStamp)
{
    std::lock_guard const lock(mutex_);
    Samples user(kRoomChunk);
    // Stops at the end of the chunk or of the speech, and what is not filled stays silent.
    for (auto sample = user.begin(); sample != user.end() && !awaitedCue_ && !toSay_.empty(); toSay_.pop_front())
        *sample++ = toSay_.front();
    if (!capturing_)
        return;

    Samples heard(kRoomChunk);
    for (int n = 0; n < kRoomChunk; ++n)
        heard[n] = toSample(echo[n] + user[n] + kNoiseAmplitude * randomValue(noise_));

    auto const append = [](sSound& track, Samples const& more) {
        track.samples.insert(track.samples.end(), more.begin(), more.end());
    };
    append(lastCapture_.played, played);
    append(lastCapture_.echo, echo);
    append(lastCapture_.user, user);
    append(lastCapture_.microphone, heard);

    // With the mutex, so that no announcement follows `stopCapture`. The library reads on a thread of its own.
    toRead_.push_back({std::move(heard), timeStamp});
    manager_.announceNewData(this);
}

} // namespace velora::bench
