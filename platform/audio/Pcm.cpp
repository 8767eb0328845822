#include "platform/audio/Pcm.h"

#include <algorithm>
#include <new>

namespace velora::platform {

namespace {

/// The PulseAudio plugin refuses fewer.
constexpr std::uint64_t kMinPeriods = 3;

/// Far beyond any device, and small enough that no size in bytes overflows 32 bits.
constexpr std::uint64_t kMaxSamples = 1U << 26;

bool isUsable(sPcmSetup const& setup)
{
    if (setup.name == nullptr || setup.channelCount == 0 || setup.sampleRate == 0 || setup.packageFrames == 0)
        return false;
    return std::max<std::uint64_t>(setup.packageFrames, setup.bufferFrames) <= kMaxSamples / setup.channelCount;
}

} // namespace

Error Pcm::open(sPcmSetup const& setup)
{
    if (!isUsable(setup))
        return VANTREL_PAL_AUDIO_INVALID_PARAMETER;
    channelCount_ = setup.channelCount;
    sampleRate_ = setup.sampleRate;
    packageFrames_ = setup.packageFrames;
    interleaved_.reset(new (std::nothrow) short[packageFrames_ * channelCount_]);
    if (!interleaved_)
        return VANTREL_PAL_AUDIO_OUT_OF_RESOURCES;

    snd_pcm_t* handle = nullptr;
    if (int const result = snd_pcm_open(&handle, setup.name, setup.direction, SND_PCM_NONBLOCK); result < 0)
        return errorOf(result);
    handle_.reset(handle);

    int result = configureHardware_(setup.bufferFrames);
    if (result >= 0 && setup.direction == SND_PCM_STREAM_PLAYBACK)
        result = configurePlayback_();
    return errorOf(result);
}

int Pcm::configureHardware_(std::uint64_t wantedBufferFrames)
{
    snd_pcm_hw_params_t* parameters = nullptr;
    snd_pcm_hw_params_alloca(&parameters);
    periodFrames_ = packageFrames_;

    int result = snd_pcm_hw_params_any(handle(), parameters);
    if (result >= 0)
        result = snd_pcm_hw_params_set_access(handle(), parameters, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (result >= 0)
        result = snd_pcm_hw_params_set_format(handle(), parameters, SND_PCM_FORMAT_S16);
    if (result >= 0)
        result = snd_pcm_hw_params_set_channels(handle(), parameters, channelCount_);
    if (result >= 0)
        result = snd_pcm_hw_params_set_rate(handle(), parameters, sampleRate_, 0);
    if (result >= 0)
        result = snd_pcm_hw_params_set_period_size_near(handle(), parameters, &periodFrames_, nullptr);
    if (result >= 0) {
        auto bufferFrames = static_cast<snd_pcm_uframes_t>(std::max(wantedBufferFrames, kMinPeriods * periodFrames_));
        result = snd_pcm_hw_params_set_buffer_size_near(handle(), parameters, &bufferFrames);
    }
    if (result >= 0)
        result = snd_pcm_hw_params(handle(), parameters);
    if (result >= 0)
        result = snd_pcm_hw_params_get_period_size(parameters, &periodFrames_, nullptr);
    return result;
}

int Pcm::configurePlayback_()
{
    snd_pcm_sw_params_t* parameters = nullptr;
    snd_pcm_sw_params_alloca(&parameters);
    snd_pcm_uframes_t boundary = 0;

    int result = snd_pcm_sw_params_current(handle(), parameters);
    // The writer decides how much to gather before a stream begins; the device must not wait for more.
    if (result >= 0)
        result = snd_pcm_sw_params_set_start_threshold(handle(), parameters, 1);
    // A sound card runs on a little after the last frame. Have it find silence there, not old audio.
    if (result >= 0)
        result = snd_pcm_sw_params_get_boundary(parameters, &boundary);
    if (result >= 0)
        result = snd_pcm_sw_params_set_silence_size(handle(), parameters, boundary);
    if (result >= 0)
        result = snd_pcm_sw_params(handle(), parameters);
    return result;
}

} // namespace velora::platform
