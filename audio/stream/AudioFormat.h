#pragma once

#include "audio/api/IAudioFormat.h"

namespace velora::audio {

/// The audio of one stream, as a value. A format with a number out of range is invalid, and all its getters give 0.
class AudioFormat final : public IAudioFormat
{
public:
    enum eSampleType : int
    {
        SAMPLES_NONE,
        SAMPLES_PCM16, ///< signed 16-bit linear PCM
        SAMPLES_BYTES
    };

    enum eSideBandInfoType : int
    {
        SIDE_BAND_NONE,
        SIDE_BAND_QVE
    };

    static constexpr int kQVEInfoSize = 40;

    AudioFormat() = default;
    AudioFormat(eSampleType type, int frequency, int samplesPerChannel, int channelCount, bool* ok = nullptr);

    /// 16-bit PCM with the enhancement engine's side-band decoding information, which travels with the format.
    AudioFormat(eSampleType type, int frequency, int samplesPerChannel, int channelCount, Array<signed char> info,
                bool* ok = nullptr);

    /// What a module declares until a source connects and tells it the real format.
    static AudioFormat placeholder(int channelCount = 1) { return {SAMPLES_PCM16, 99999, 999, channelCount}; }

    void destroy() override { delete this; }

    bool isValid() const { return valid_; }
    eSampleType getSampleType() const { return valid_ ? sampleType_ : SAMPLES_NONE; }
    int getFrequency() const { return valid_ ? frequency_ : 0; }
    int getSamplesPerChannel() const { return valid_ ? samplesPerChannel_ : 0; }
    int getChannelCount() const { return valid_ ? channelCount_ : 0; }
    int getSamplesPerBuffer() const { return valid_ ? samplesPerChannel_ * channelCount_ : 0; }
    eSideBandInfoType getSideBandInfoType() const;

    /// Invalid when the format has none.
    Array<signed char> getQVEDecodingInfo() const;

    /// An invalid format on the left equals nothing, not even itself.
    bool operator==(AudioFormat const& other) const;
    bool operator!=(AudioFormat const& other) const { return !(*this == other); }

private:
    bool valid_ = false;
    eSampleType sampleType_ = SAMPLES_NONE;
    int frequency_ = 0;
    int samplesPerChannel_ = 0;
    int channelCount_ = 0;
    Array<signed char> qveInfo_;
};

} // namespace velora::audio
