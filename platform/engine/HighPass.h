#pragma once

namespace velora::engine {

/// Takes out what lies below a voice: the DC of the converter, and the rumble of traffic, fans and footsteps. Two
/// sections of a fourth-order Butterworth filter, so that it adds almost no delay and rings for a few milliseconds.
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

    float gain_ = 1;
    sSection sections_[2]{};
};

} // namespace velora::engine
