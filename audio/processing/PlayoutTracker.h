#pragma once

#include "audio/stream/AudioSinkImpl.h"

namespace velora::audio {

/// Watches the calls on a prompt path and tells, exactly once for each prompt, when it is over. The module's mutex
/// guards it.
class PlayoutTracker
{
public:
    void chunksAnnounced();
    void sourceClosed() { closed_ = true; }

    /// The two enclose the player's fetch, during which a chunk is neither with the producer nor pending.
    void fetchBegins();
    void fetchEnds(bool succeeded);

    /// Takes a consumption report; false when no chunk was waiting for one.
    bool chunkReported();

    /// The chunks that the player has fetched and not reported yet.
    int pending() const { return pending_; }

    /// False when `finishes` is sure to say no.
    bool mayHaveFinished() const { return playing_ && pending_ == 0 && fetches_ == 0; }

    /// True when the player has reported every chunk and the producer has no more. Any call on the path can be the
    /// last one of a prompt, so ask after each. The mutex is released while the producer is asked.
    bool finishes(AudioSinkImpl const& producer, common::Mutex& mutex) ZQ_REQUIRES(mutex);

    /// After an abort or a disconnection: waits for no more reports. True when that ends a prompt.
    bool cutShort();

private:
    bool playing_ = false;
    bool closed_ = false;
    int pending_ = 0;
    int fetches_ = 0;

    /// Counts announcements and fetches, either of which makes an answer of the producer stale.
    unsigned int activity_ = 0;
};

} // namespace velora::audio
