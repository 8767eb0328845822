/*
 * Plays the part of a sound card and the room around it, registered with the audio manager as both
 * a microphone and a speaker. The room's own thread takes one chunk of the prompt per tick,
 * computes its echo, adds the user and noise, and queues the result for the library to read.
 * `mutex_` guards the queues, flags and cue that the library's calls share with that thread.
 * `playMutex_` keeps playing and aborting apart; where both are needed, it is taken first.
 */
#include "examples/dialogue/Room.h"

#include "examples/dialogue/Require.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dialogue {

using namespace velora::audio;

namespace {

constexpr int kSamplesPerMs = kRate / 1000;
// An integer division, so it is exact only while a chunk lasts a whole number of milliseconds.
constexpr std::chrono::milliseconds kChunkTime{1000 * kChunkLength / kRate};
constexpr int kBufferCount = 16;

constexpr double kNoiseAmplitude = 8;

/// From -1 to 1, and the same with every standard library.
double randomValue(std::minstd_rand& generator)
{
    return 2.0 * static_cast<double>(generator()) / std::minstd_rand::max() - 1;
}

short toSample(double value)
{
    return static_cast<short>(std::clamp(std::lround(value), -32768L, 32767L));
}

} // namespace

Acoustics::Acoustics(std::vector<sReflection> reflections, Samples noise)
    : reflections_(std::move(reflections)), noise_(std::move(noise))
{}

Samples Acoustics::echoOf(Samples const& played)
{
    // The last reflection must have the longest delay, because the buffer is sized by it and the
    // loop below writes that far.
    std::size_t const reach = reflections_.empty() ? 0 : static_cast<std::size_t>(reflections_.back().delay);
    // Resizing keeps the tail of earlier chunks at the front and adds zeros behind it.
    inTheAir_.resize(played.size() + reach);
    for (auto const [delay, gain] : reflections_) {
        double* const air = inTheAir_.data() + delay;
        for (std::size_t n = 0; n < played.size(); ++n)
            air[n] += gain * played[n];
    }
    Samples echo(played.size());
    // Rounded and limited only after all reflections are summed, so that loud parts may still
    // cancel out.
    std::transform(inTheAir_.begin(), inTheAir_.begin() + static_cast<std::ptrdiff_t>(played.size()), echo.begin(),
                   toSample);
    // What remains is the echo still to come. With chunks of 2 samples and a delay of 3, the first
    // sample lands at index 3 and moves to index 1, so it is heard as the second sample of the
    // next chunk.
    inTheAir_.erase(inTheAir_.begin(), inTheAir_.begin() + static_cast<std::ptrdiff_t>(played.size()));
    return echo;
}

Samples Acoustics::hear(Samples const& echo, Samples const& user)
{
    Samples heard(echo.size());
    for (std::size_t n = 0; n < heard.size(); ++n) {
        double noise = kNoiseAmplitude * randomValue(floor_);
        if (!noise_.empty()) {
            noise += noise_[noiseAt_];
            noiseAt_ = (noiseAt_ + 1) % noise_.size();
        }
        heard[n] = toSample(echo[n] + user[n] + noise);
    }
    return heard;
}

Room::Room(IAudioManager& manager, std::vector<sReflection> reflections, Samples noise)
    : manager_(manager), acoustics_(std::move(reflections), std::move(noise))
{
    require(manager_.addAudioInput("microphone", this), "add the room's microphone");
    if (ResultCode const result = manager_.addAudioOutput("speaker", this); result != RC_OK) {
        // A constructor that throws gets no destructor call, so the microphone has to be taken
        // back here.
        manager_.removeAudioInput("microphone");
        require(result, "add the room's speaker");
    }
    // Started last: if the constructor threw with the thread running, destroying the joinable
    // std::thread would terminate the program.
    thread_ = std::thread(&Room::run_, this);
}

Room::~Room()
{
    manager_.removeAudioOutput("speaker");
    manager_.removeAudioInput("microphone");
    {
        std::lock_guard const lock(mutex_);
        // Set under the mutex, so that the room's thread cannot miss the change between testing
        // the flag and going to sleep.
        leaving_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void Room::cueUser(sSound const& speech, eCue cue, Seconds delay)
{
    std::lock_guard const lock(mutex_);
    // The delay is put in front as silence, so it runs from the cue on, and userIsDone() stays
    // false until it has passed too.
    toSay_.assign(static_cast<std::size_t>(delay.count() * kRate), 0);
    for (short const sample : speech.samples)
        toSay_.push_back(toSample(kUserGain * sample));
    awaitedCue_ = cue;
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
    return IAudioFormat::create(ST_PCM_16BIT, kRate, kChunkLength, 1, format);
}

ResultCode Room::startCapture()
{
    std::lock_guard const lock(mutex_);
    capturing_ = true;
    if (awaitedCue_ == eCue::CaptureBegins)
        awaitedCue_.reset();
    // Drops chunks left over from an earlier capture, so that reading and the tracks begin at the
    // same moment.
    toRead_.clear();
    lastCapture_ = {{kRate, {}}, {kRate, {}}, {kRate, {}}, {kRate, {}}};
    return RC_OK;
}

ResultCode Room::stopCapture()
{
    std::lock_guard const lock(mutex_);
    capturing_ = false;
    changed_.notify_one();
    return RC_OK;
}

ResultCode Room::read(Array<short>& samples, long long& timeStamp)
{
    std::lock_guard const lock(mutex_);
    if (toRead_.empty())
        return RC_ERROR;
    samples.appendAll(kChunkLength, toRead_.front().samples.data());
    timeStamp = toRead_.front().timeStamp;
    toRead_.pop_front();
    // While capturing, the room does not go on until this queue is empty.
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
    moreToPlay_ = true;
    changed_.notify_one();
    return RC_OK;
}

ResultCode Room::endOfData()
{
    std::lock_guard const lock(mutex_);
    // Releases the last chunk, which the room holds back as long as more is expected.
    moreToPlay_ = false;
    changed_.notify_one();
    return RC_OK;
}

ResultCode Room::abort()
{
    // Waits until a chunk that is being played has been announced, and keeps the room from playing
    // another while the queue is dropped.
    std::lock_guard const playing(playMutex_);
    std::deque<Samples> dropped;
    {
        std::lock_guard const lock(mutex_);
        dropped.swap(toPlay_);
    }
    // Dropped chunks are announced as well, but without a time, and with `mutex_` free, since the
    // library may call write() from inside the announcement.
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
        // Sleeping until a multiple of the chunk time from the start keeps small delays from
        // adding up. After a hold-up the room catches up without sleeping.
        std::this_thread::sleep_until(begin + time);
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return leaving_ || libraryKeepsUp_(); });
            if (leaving_)
                return;
        }
        // Counts audio rather than the clock: stamps are one chunk time apart even if the room had
        // to wait.
        auto const timeStamp = static_cast<std::uint32_t>(firstTimeStamp + time.count());
        Samples played = play_(timeStamp);
        // Fills up with silence, also when nothing was played. The echo is computed for each
        // chunk, so that it dies away properly after the prompt.
        played.resize(kChunkLength);
        capture_(played, acoustics_.echoOf(played), timeStamp);
    }
}

/// A sound card would run dry when the prompt is late, or run ahead of a slow reader. The room can afford to wait.
bool Room::libraryKeepsUp_() const
{
    // While more is expected, two chunks must be queued, so that one is left after the next has
    // been played.
    return (!moreToPlay_ || toPlay_.size() > 1) && (!capturing_ || toRead_.empty());
}

Samples Room::play_(long long timeStamp)
{
    std::lock_guard const playing(playMutex_);
    Samples played;
    {
        std::lock_guard const lock(mutex_);
        bool const isPlaying = !toPlay_.empty();
        // Only a change matters: from idle to playing meets PromptBegins, from playing to idle
        // PromptEnds. If no cue is awaited, the comparison is false.
        if (std::exchange(wasPlaying_, isPlaying) != isPlaying &&
            awaitedCue_ == (isPlaying ? eCue::PromptBegins : eCue::PromptEnds))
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

std::vector<Room::sReflection> Room::smallRoom()
{
    constexpr int kCount = 60;
    constexpr int kFirstMs = 20;
    constexpr double kFirstGain = 0.35;
    constexpr double kDecayPerMs = 0.89;

    // The default seed yields the same room each time.
    std::minstd_rand generator;
    std::vector<sReflection> reflections{{kFirstMs * kSamplesPerMs, kFirstGain}};
    for (int ms = 1; ms < kCount; ++ms) {
        // Each reflection falls at a random place within its own millisecond, from 20 to 79 ms, so
        // the delays ascend as echoOf() needs.
        int const delay = (kFirstMs + ms) * kSamplesPerMs + static_cast<int>(generator() % kSamplesPerMs);
        // Ten milliseconds after the first reflection the gain is at most 0.35 * 0.89^10, about
        // 0.11, with either sign.
        reflections.push_back({delay, kFirstGain * std::pow(kDecayPerMs, ms) * randomValue(generator)});
    }
    return reflections;
}

void Room::capture_(Samples const& played, Samples const& echo, long long timeStamp)
{
    std::lock_guard const lock(mutex_);
    Samples user(kChunkLength);
    // The user is silent while a cue is awaited. Otherwise speech is used up even when nobody
    // captures, and the rest of the chunk stays zero.
    for (auto sample = user.begin(); sample != user.end() && !awaitedCue_ && !toSay_.empty(); toSay_.pop_front())
        *sample++ = toSay_.front();
    if (!capturing_)
        return;

    Samples heard = acoustics_.hear(echo, user);

    auto const append = [](sSound& track, Samples const& more) {
        track.samples.insert(track.samples.end(), more.begin(), more.end());
    };
    // All four tracks grow by one chunk together, which lets the checks use one index for the same
    // moment in each. `heard` is copied here before it is moved into the queue.
    append(lastCapture_.played, played);
    append(lastCapture_.echo, echo);
    append(lastCapture_.user, user);
    append(lastCapture_.microphone, heard);

    // With the mutex, so that no announcement follows `stopCapture`. The library reads on a thread of its own.
    toRead_.push_back({std::move(heard), timeStamp});
    manager_.announceNewData(this);
}

} // namespace dialogue
