#include "platform/audio/CaptureDevice.h"

#include <mutex>
#include <new>

namespace velora::platform {

namespace {

/// The longest that `stop()` waits for a device which delivers nothing.
constexpr int kStopCheckIntervalMs = 20;

} // namespace

Error CaptureDevice::open(Vantrel_PAL_AudioIn_Parameters const& parameters)
{
    if (parameters.callback == nullptr)
        return VANTREL_PAL_AUDIO_INVALID_PARAMETER;
    callback_ = parameters.callback;
    user_ = parameters.user;

    sPcmSetup const setup = setupOf(parameters, SND_PCM_STREAM_CAPTURE, parameters.bufferedSamplesPerChannel);
    if (Error const error = pcm_.open(setup); error != VANTREL_PAL_AUDIO_OK)
        return error;
    planar_.reset(new (std::nothrow) short[pcm_.packageFrames() * pcm_.channelCount()]);
    return planar_ && monitorLock_.isValid() ? VANTREL_PAL_AUDIO_OK : VANTREL_PAL_AUDIO_OUT_OF_RESOURCES;
}

Error CaptureDevice::start()
{
    if (started_)
        return VANTREL_PAL_AUDIO_OK;

    int result = snd_pcm_prepare(pcm_.handle());
    if (result >= 0)
        result = snd_pcm_start(pcm_.handle());
    if (result < 0)
        return errorOf(result);

    started_ = true;
    auto const body = [](void* self) { static_cast<CaptureDevice*>(self)->run_(); };
    if (Vantrel_PAL_ThreadStart(&thread_, "PAL_AudioIn", body, this) == 0)
        return VANTREL_PAL_AUDIO_OK;
    started_ = false;
    snd_pcm_drop(pcm_.handle());
    return VANTREL_PAL_AUDIO_OUT_OF_RESOURCES;
}

Error CaptureDevice::stop()
{
    if (threadId_ == Vantrel_PAL_ThreadGetCurrentID())
        return VANTREL_PAL_AUDIO_CALLED_FROM_CALLBACK;
    if (started_.exchange(false)) {
        Vantrel_PAL_ThreadJoin(&thread_);
        // Fails only on a lost device, which has stopped anyway.
        snd_pcm_drop(pcm_.handle());
    }
    return VANTREL_PAL_AUDIO_OK;
}

void CaptureDevice::setMonitor(sMonitor monitor)
{
    std::lock_guard const lock(monitorLock_);
    monitor_ = monitor;
}

void CaptureDevice::run_()
{
    threadId_ = Vantrel_PAL_ThreadGetCurrentID();
    std::size_t frames = 0;
    while (started_) {
        long const result = read_(frames);
        if (result < 0) {
            callback_(user_, nullptr, 0, errorOf(result));
            return;
        }
        frames += result;
        if (frames == pcm_.packageFrames()) {
            deliverPackage_();
            frames = 0;
        }
    }
}

/// Goes on filling the package: the number of frames added, which may be 0, or the error of a lost device.
long CaptureDevice::read_(std::size_t firstFrame)
{
    long result = snd_pcm_readi(pcm_.handle(), pcm_.interleaved() + firstFrame * pcm_.channelCount(),
                                pcm_.packageFrames() - firstFrame);
    if (result > 0)
        return result;
    if (isNotReady(result))
        result = snd_pcm_wait(pcm_.handle(), kStopCheckIntervalMs);
    if (isInterruption(result)) {
        // Not silently: the callback has no way to tell of a gap, so ALSA's error handler does.
        result = snd_pcm_recover(pcm_.handle(), static_cast<int>(result), 0);
        if (result >= 0 && snd_pcm_state(pcm_.handle()) == SND_PCM_STATE_PREPARED)
            result = snd_pcm_start(pcm_.handle());
    }
    return result > 0 || isNotReady(result) ? 0 : result;
}

void CaptureDevice::deliverPackage_()
{
    std::size_t const channels = pcm_.channelCount();
    std::size_t const frames = pcm_.packageFrames();
    short const* const interleaved = pcm_.interleaved();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        for (std::size_t frame = 0; frame < frames; ++frame)
            planar_[channel * frames + frame] = interleaved[frame * channels + channel];
    }

    // The callback goes first, because it takes the package's time stamp.
    callback_(user_, planar_.get(), static_cast<unsigned int>(channels * frames), VANTREL_PAL_AUDIO_OK);

    std::lock_guard const lock(monitorLock_);
    monitor_.show(VANTREL_PAL_AUDIO_MONPOINT_READ_FROM_DEVICE, interleaved, channels * frames);
}

} // namespace velora::platform
