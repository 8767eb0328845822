#include "platform/audio/PlaybackStream.h"

#include "platform/core/Ticks.h"

#include <algorithm>
#include <new>

namespace velora::platform {

Error PlaybackStream::open(Vantrel_PAL_AudioOut_Parameters const& parameters)
{
    if (parameters.bufferCount == 0)
        return VANTREL_PAL_AUDIO_INVALID_PARAMETER;
    std::uint64_t const bufferFrames = std::uint64_t{parameters.bufferCount} * parameters.samplesPerChannel;
    Error const error = pcm_.open(setupOf(parameters, SND_PCM_STREAM_PLAYBACK, bufferFrames));
    if (error != VANTREL_PAL_AUDIO_OK)
        return error;

    capacity_ = parameters.bufferCount;
    queue_.reset(new (std::nothrow) sEntry[capacity_]);
    return queue_ ? VANTREL_PAL_AUDIO_OK : VANTREL_PAL_AUDIO_OUT_OF_RESOURCES;
}

Error PlaybackStream::push(short const* samples, std::size_t count, Vantrel_PAL_AudioOut_PlayedCallback callback,
                           void* user)
{
    if (samples == nullptr || count == 0 || count % pcm_.channelCount() != 0 || callback == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_PARAMETER;
    if (isEmpty())
        checkDevice_();
    if (failure_ != VANTREL_PAL_AUDIO_OK)
        return failure_;
    if (size_ == capacity_)
        return VANTREL_PAL_AUDIO_QUEUE_FULL;

    entry_(size_++) = {{samples, count / pcm_.channelCount(), callback, user}, 0};
    ended_ = false;
    return VANTREL_PAL_AUDIO_OK;
}

Error PlaybackStream::markEnd()
{
    ended_ = true;
    return failure_;
}

/// A device that is lost while it has nothing to play would otherwise take the next stream's first packages, and
/// finish them unplayed, before it shows. One that has run dry is prepared here, which is where a lost one fails.
void PlaybackStream::checkDevice_()
{
    if (failure_ != VANTREL_PAL_AUDIO_OK)
        return;
    long result = snd_pcm_avail_update(pcm_.handle());
    if (result == -ESTRPIPE)
        result = resume_();
    if (result == -EPIPE)
        stopped_ = true;
    if (stopped_)
        result = prepare_();
    if (result < 0)
        failure_ = errorOf(result);
}

void PlaybackStream::discard()
{
    // Fails only on a lost device, which is silent anyway.
    if (pcm_.handle() != nullptr)
        snd_pcm_drop(pcm_.handle());
    stopped_ = true;
    Error const outcome = failure_ != VANTREL_PAL_AUDIO_OK ? failure_ : VANTREL_PAL_AUDIO_ABORTED;
    for (; finished_ < size_; ++finished_)
        entry_(finished_).package.outcome = outcome;
    handedOver_ = size_;
    framesOfNext_ = 0;
}

void PlaybackStream::advance()
{
    long result = feed_();
    if (result >= 0)
        result = finishPlayed_();
    if (result >= 0)
        result = padLastPeriod_();
    if (result == -ESTRPIPE)
        result = resume_();

    if (isInterruption(result)) {
        // The device ran dry, as it does after every stream: all that it had was played. Unless it cannot be prepared
        // again: a sound server that dies shows first as such an underrun, and what it held is lost. It is prepared
        // once more before its next write, which finds a loss between two streams.
        result = prepare_();
        stopped_ = true;
        if (result >= 0)
            finished_ = handedOver_;
    }
    if (result < 0) {
        failure_ = errorOf(result);
        discard();
    }
}

std::optional<sPackage> PlaybackStream::takeFinished()
{
    if (finished_ == 0)
        return std::nullopt;
    sPackage const package = entry_(0).package;
    first_ = (first_ + 1) % capacity_;
    --size_;
    --handedOver_;
    --finished_;
    return package;
}

std::int64_t PlaybackStream::ticksUntilDue() const
{
    if (stopped_)
        return 0;

    // No less often than every half period: the device may have room again, or have run dry.
    auto frames = static_cast<std::int64_t>(pcm_.periodFrames() / 2);
    if (finished_ < handedOver_)
        frames = std::min(frames, entry_(finished_).end - framesPlayed_);
    return std::max(frames * kTicksPerSecond / pcm_.sampleRate(), kTicksPerMillisecond);
}

long PlaybackStream::feed_()
{
    while (handedOver_ < size_) {
        sEntry& next = entry_(handedOver_);
        std::size_t const frames = std::min(next.package.frames - framesOfNext_, pcm_.packageFrames());
        interleave_(next.package, frames);
        long const written = write_(frames);
        if (written <= 0)
            return written;
        monitor_.show(VANTREL_PAL_AUDIO_MONPOINT_WRITTEN_TO_DEVICE, pcm_.interleaved(), written * pcm_.channelCount());

        framesOfNext_ += written;
        if (framesOfNext_ == next.package.frames) {
            next.end = framesWritten_;
            framesOfNext_ = 0;
            ++handedOver_;
        }
    }
    return 0;
}

long PlaybackStream::finishPlayed_()
{
    if (finished_ == handedOver_)
        return 0;

    // A sound server notices an underrun only when asked for its room, and its delay stays above 0 from then on.
    snd_pcm_sframes_t room = 0;
    snd_pcm_sframes_t delay = 0;
    if (int const result = snd_pcm_avail_delay(pcm_.handle(), &room, &delay); result < 0)
        return result;
    if (snd_pcm_state(pcm_.handle()) == SND_PCM_STATE_XRUN)
        return -EPIPE;

    framesPlayed_ = framesWritten_ - delay;
    while (finished_ < handedOver_ && entry_(finished_).end <= framesPlayed_)
        ++finished_;
    return 0;
}

/// After a suspend the device may go on where it was. If it cannot, it has lost what it held, which is played again.
long PlaybackStream::resume_()
{
    int const result = snd_pcm_resume(pcm_.handle());
    if (result == -EAGAIN)
        return 0; // not awake yet; the next write finds it suspended still
    if (result < 0) {
        stopped_ = true;
        handedOver_ = finished_;
        framesOfNext_ = 0;
    }
    return 0;
}

/// Some of ALSA's plugins, its rate converter for one, pass on whole periods only and would keep the end of a stream.
long PlaybackStream::padLastPeriod_()
{
    if (!ended_ || handedOver_ < size_ || finished_ == size_)
        return 0;
    auto const begun = static_cast<std::size_t>(static_cast<std::uint64_t>(framesWritten_) % pcm_.periodFrames());
    if (begun == 0)
        return 0;
    std::size_t const frames = std::min(pcm_.periodFrames() - begun, pcm_.packageFrames());
    std::fill_n(pcm_.interleaved(), frames * pcm_.channelCount(), short{0});
    return write_(frames);
}

/// Offers the interleaved frames to the device: the number that it took, or an error.
long PlaybackStream::write_(std::size_t frames)
{
    if (stopped_) {
        if (long const prepared = prepare_(); prepared < 0)
            return prepared;
    }
    long const result = snd_pcm_writei(pcm_.handle(), pcm_.interleaved(), frames);
    if (result > 0)
        framesWritten_ += result;
    return isNotReady(result) ? 0 : result;
}

long PlaybackStream::prepare_()
{
    // Whatever keeps the device from being prepared, trying again would not help.
    if (int const result = snd_pcm_prepare(pcm_.handle()); result < 0)
        return isInterruption(result) ? -EIO : result;
    stopped_ = false;
    framesWritten_ = framesPlayed_ = 0;
    return 0;
}

void PlaybackStream::interleave_(sPackage const& package, std::size_t frames)
{
    std::size_t const channels = pcm_.channelCount();
    short* const interleaved = pcm_.interleaved();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        short const* const planar = package.samples + channel * package.frames + framesOfNext_;
        for (std::size_t frame = 0; frame < frames; ++frame)
            interleaved[frame * channels + channel] = planar[frame];
    }
}

} // namespace velora::platform
