#pragma once

#include <cstdint>

namespace velora::audio {

/// A gain of at most 1 that moves linearly to each new level instead of jumping, which would click.
class GainRamp
{
public:
    static constexpr int kFullLevel = 100;

    /// From 0 to `kFullLevel`. The gain moves while samples are scaled.
    void setLevel(int level);
    void setSampleRate(int sampleRate);

    int rampFrames() const { return rampFrames_; }

    /// True when the samples can stay as they are.
    bool isTransparent() const { return current_ == kUnity && target_ == kUnity; }

    /// Scales `count` planar samples. A ramp always ends within the block, so a short block makes it steeper.
    void apply(short const* in, int count, int channels, short* out);

private:
    /// Gains are Q31 numbers.
    static constexpr std::uint32_t kUnity = 0x7FFFFFFF;
    static constexpr int kRampMilliseconds = 15;

    void ramp_(short const* in, int frames, int channels, short* out);

    int rampFrames_ = 384;
    std::uint32_t current_ = kUnity;
    std::uint32_t target_ = kUnity;
};

} // namespace velora::audio
