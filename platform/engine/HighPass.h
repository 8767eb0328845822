#pragma once

namespace velora::engine {

/// Takes out what lies below a voice: the DC of the converter, and the rumble of traffic, fans and footsteps. A
/// Butterworth filter in sections of the second order, which delays only what lies near its corner: 10 ms at 100 Hz,
/// under a millisecond from 300 Hz on.
class HighPass
{
public:
    void init(int sampleRate);

    /// One frame, in place.
    void apply(short* samples, int count);

    /// Forgets the samples under way.
    void forgetAudio();

private:
    struct sSection
    {
        float b1;
        float b2; ///< with b0 = 1 and the gain applied once, in front
        float a1;
        float a2;
        float z1;
        float z2;
    };

    /// Of the eighth order: a voice loses 0.1 dB at 100 Hz, while rumble loses 20 dB at 60 Hz and 48 dB at 40 Hz. Of
    /// the fourth, it lost only 10 and 24 dB there, and what passed of a hum took the echo under it 3 to 9 dB less
    /// deep: the path filter's error frames, cut off square, spill a strong low sound across the whole spectrum.
    static constexpr int kSections = 4;

    float gain_ = 1;
    sSection sections_[kSections]{};
};

} // namespace velora::engine
