// Private to the layer.
#pragma once

#include "platform/audio/Errors.h"

#include <alsa/asoundlib.h>
#include <cstddef>
#include <memory>

namespace velora::platform {

struct sPcmSetup
{
    char const* name;
    snd_pcm_stream_t direction;
    std::uint32_t channelCount;
    std::uint32_t sampleRate;
    std::uint32_t packageFrames;
    std::uint64_t bufferFrames;
};

/// The setup from either kind of parameters; one without a name when they ask for a format that we do not have.
template <class Parameters>
sPcmSetup setupOf(Parameters const& parameters, snd_pcm_stream_t direction, std::uint64_t bufferFrames)
{
    bool const supported =
        parameters.sampleFormat == kVantrel_PAL_Audio_Pcm16 && parameters.access == kVantrel_PAL_Audio_Planar;
    return {supported ? parameters.deviceName : nullptr,
            direction,
            parameters.channelCount,
            parameters.sampleRate,
            parameters.samplesPerChannel,
            bufferFrames};
}

/// An ALSA device that never blocks and takes interleaved frames, with room to interleave one package.
class Pcm
{
public:
    Error open(sPcmSetup const& setup);
    void close() { handle_.reset(); }

    snd_pcm_t* handle() const { return handle_.get(); }
    short* interleaved() const { return interleaved_.get(); }

    std::size_t channelCount() const { return channelCount_; }
    unsigned int sampleRate() const { return sampleRate_; }
    std::size_t packageFrames() const { return packageFrames_; }

    /// As near to a package as the device can.
    std::size_t periodFrames() const { return periodFrames_; }

private:
    struct sCloser
    {
        void operator()(snd_pcm_t* handle) const { snd_pcm_close(handle); }
    };

    int configureHardware_(std::uint64_t wantedBufferFrames);
    int configurePlayback_();

    std::unique_ptr<snd_pcm_t, sCloser> handle_;
    std::unique_ptr<short[]> interleaved_;
    unsigned int channelCount_ = 0;
    unsigned int sampleRate_ = 0;
    std::size_t packageFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
};

/// An overrun, an underrun or a suspend: the device has stopped, but can go on.
inline bool isInterruption(long alsaResult)
{
    return alsaResult == -EPIPE || alsaResult == -ESTRPIPE;
}

/// The call did nothing and may be repeated.
inline bool isNotReady(long alsaResult)
{
    return alsaResult == 0 || alsaResult == -EAGAIN || alsaResult == -EINTR;
}

/// Whoever wants to see the samples that pass the device.
struct sMonitor
{
    Vantrel_PAL_Audio_MonitorCallback callback = nullptr;
    void* user = nullptr;

    void show(eVantrel_PAL_Audio_MonPointID point, short const* samples, std::size_t count) const
    {
        if (callback != nullptr)
            callback(user, point, samples, static_cast<unsigned int>(count));
    }
};

} // namespace velora::platform
