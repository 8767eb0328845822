#include "audio/processing/PlayoutTracker.h"

namespace velora::audio {

void PlayoutTracker::chunksAnnounced()
{
    playing_ = true;
    closed_ = false;
    ++activity_;
}

void PlayoutTracker::fetchBegins()
{
    ++fetches_;
    ++activity_;
}

void PlayoutTracker::fetchEnds(bool succeeded)
{
    --fetches_;
    if (succeeded) {
        playing_ = true;
        ++pending_;
    }
}

bool PlayoutTracker::chunkReported()
{
    if (pending_ == 0)
        return false;
    --pending_;
    return true;
}

bool PlayoutTracker::finishes(AudioSinkImpl const& producer, common::Mutex& mutex)
{
    if (!mayHaveFinished())
        return false;

    // The chunks are counted last: a producer adds its final ones before it turns inactive.
    unsigned int const activityBefore = activity_;
    bool const exhausted = common::unlocked(mutex, [&producer, closed = closed_] {
        return (closed || !producer.requestIsActive()) && producer.requestChunksAvailable() <= 0;
    });
    return exhausted && activity_ == activityBefore && std::exchange(playing_, false);
}

bool PlayoutTracker::cutShort()
{
    pending_ = 0;
    return std::exchange(playing_, false);
}

} // namespace velora::audio
