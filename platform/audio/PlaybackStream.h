// Private to the layer.
#pragma once

#include "platform/audio/AudioOut.h"
#include "platform/audio/Pcm.h"

#include <optional>

namespace velora::platform {

struct sPackage
{
    short const* samples;
    std::size_t frames;
    Vantrel_PAL_AudioOut_PlayedCallback callback;
    void* user;
    Error outcome = VANTREL_PAL_AUDIO_OK; ///< for the callback, once finished
};

/// Moves queued packages into the ALSA device and finds out when they have left it. Knows nothing of threads.
///
/// A package is first waiting, then in the device, then finished; the queue holds them in the reverse of that order.
class PlaybackStream
{
public:
    Error open(Vantrel_PAL_AudioOut_Parameters const& parameters);
    void close() { pcm_.close(); }
    void setMonitor(sMonitor monitor) { monitor_ = monitor; }

    Error push(short const* samples, std::size_t count, Vantrel_PAL_AudioOut_PlayedCallback callback, void* user);
    Error markEnd();

    /// Silences the device and finishes every package: those that it has not played as aborted, or as lost with it.
    void discard();

    /// Feeds the device and finishes the packages that it has played. A lost device finishes them all, unplayed.
    void advance();

    /// The oldest package, if it is finished.
    std::optional<sPackage> takeFinished();

    bool isEmpty() const { return size_ == 0; }

    /// The time from the last `advance()` to when the next one is worth making.
    std::int64_t ticksUntilDue() const;

private:
    struct sEntry
    {
        sPackage package;
        std::int64_t end; ///< `framesWritten_` after its last frame, once that is in the device
    };

    sEntry& entry_(std::size_t index) const { return queue_[(first_ + index) % capacity_]; }

    void checkDevice_();
    long feed_();
    long finishPlayed_();
    long resume_();
    long padLastPeriod_();
    long prepare_();
    long write_(std::size_t frames);
    void interleave_(sPackage const& package, std::size_t frames);

    Pcm pcm_;
    sMonitor monitor_;
    Error failure_ = VANTREL_PAL_AUDIO_OK;
    bool stopped_ = false; ///< the device must be prepared before the next write
    bool ended_ = false;

    std::unique_ptr<sEntry[]> queue_;
    std::size_t capacity_ = 0;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    std::size_t handedOver_ = 0;   ///< entries that are in the device or finished
    std::size_t finished_ = 0;     ///< entries that are finished
    std::size_t framesOfNext_ = 0; ///< how much of the first waiting package the device already has

    // Both count from when the device was last prepared.
    std::int64_t framesWritten_ = 0;
    std::int64_t framesPlayed_ = 0;
};

} // namespace velora::platform
