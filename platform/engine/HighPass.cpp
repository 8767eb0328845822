#include "platform/engine/HighPass.h"

#include "platform/engine/RealFft.h"

#include <cmath>

namespace velora::engine {
namespace {

/// Below the lowest voice's fundamental (about 85 Hz), and below what a recogniser listens to.
constexpr double kCornerHz = 80;

} // namespace

void HighPass::init(int sampleRate)
{
    // The bilinear transform of the pole pairs of a Butterworth filter, each a high-pass of its own.
    constexpr double kPi = 3.14159265358979323846;
    double const warped = std::tan(kPi * kCornerHz / sampleRate);
    double const squared = warped * warped;
    double gain = 1;
    for (int section = 0; section < kSections; ++section) {
        double const damping = 2 * std::cos(kPi * (2 * section + 1) / (4 * kSections));
        double const norm = 1 + damping * warped + squared;
        gain /= norm;
        sections_[section] = {-2,
                              1,
                              static_cast<float>(2 * (squared - 1) / norm),
                              static_cast<float>((1 - damping * warped + squared) / norm),
                              0,
                              0};
    }
    gain_ = static_cast<float>(gain);
}

void HighPass::apply(short* samples, int count)
{
    for (int n = 0; n < count; ++n) {
        float value = gain_ * static_cast<float>(samples[n]);
        // Transposed direct form II: the state stays small, also in single precision.
        for (sSection& section : sections_) {
            float const out = value + section.z1;
            section.z1 = section.b1 * value - section.a1 * out + section.z2;
            section.z2 = section.b2 * value - section.a2 * out;
            value = out;
        }
        samples[n] = toSample(value);
    }
}

void HighPass::forgetAudio()
{
    for (sSection& section : sections_)
        section.z1 = section.z2 = 0;
}

} // namespace velora::engine
