// The inner loop, once per instruction set. All kernels give the same samples for any input.
//
// Each product of a sample and a coefficient loses its lowest four bits and goes to one of four wrapping sums, by tap
// number modulo 4. The sums of the even taps are added with saturation, so are those of the odd taps; the total is
// scaled by the gain, rounded and clamped to 16 bits.
#pragma once

#include <cstdint>

namespace velora::speechsrc {

constexpr int kTapsPerBlock = 8;
constexpr int kProductShift = 4;
constexpr int kSumShift = 10;
constexpr int kGainShift = 14;

/// What one output sample is made from.
struct sOutputTaps
{
    std::int16_t const* coefficients;
    int firstFrame; ///< counted from the anchor, the input position at which the current cycle starts
};

/// Consecutive outputs of one channel.
struct sKernelJob
{
    std::int16_t const* input;
    int anchor; ///< as an index into `input`; the anchor itself may lie outside
    sOutputTaps const* outputs;
    int outputCount;
    int paddedTapCount; ///< a multiple of kTapsPerBlock
    std::uint16_t gain;

    std::int16_t const* window(int output) const { return input + (anchor + outputs[output].firstFrame); }
};

using KernelFunction = void (*)(sKernelJob const& job, std::int16_t* samples);

struct sKernel
{
    char const* name;
    bool (*isSupported)();
    KernelFunction run;
};

/// The kernels of this build, fastest first. The last one is plain C++ and runs everywhere.
struct sKernelTable
{
    sKernel const* begin() const;
    sKernel const* end() const;
};

sKernel const& fastestKernel();

/// The plain kernel's work for one output; the vector kernels leave to it what does not fill a register.
std::int16_t calculateOutputSample(sKernelJob const& job, int output);

void runPlainKernel(sKernelJob const& job, std::int16_t* samples);

#if defined(__x86_64__) || defined(__i386__)
#define ZQ_SRC_AVX2
void runAvx2Kernel(sKernelJob const& job, std::int16_t* samples);
#endif

#if defined(__ARM_NEON)
#define ZQ_SRC_NEON
void runNeonKernel(sKernelJob const& job, std::int16_t* samples);
#endif

} // namespace velora::speechsrc
