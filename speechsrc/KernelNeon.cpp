// Four outputs at a time. A register holds the four sums of one output.
#include "speechsrc/Kernels.h"

#ifdef ZQ_SRC_NEON

#include <arm_neon.h>

namespace velora::speechsrc {
namespace {

constexpr int kOutputsPerStep = 4;

/// The total of the even taps, and that of the odd ones.
inline int32x2_t sumTaps(sKernelJob const& job, int output)
{
    std::int16_t const* const window = job.window(output);
    std::int16_t const* const vector = job.outputs[output].coefficients;

    int32x4_t sums = vdupq_n_s32(0);
    for (int tap = 0; tap < job.paddedTapCount; tap += kTapsPerBlock) {
        int16x8_t const samples = vld1q_s16(window + tap);
        int16x8_t const coefficients = vld1q_s16(vector + tap);
        sums = vsraq_n_s32(sums, vmull_s16(vget_low_s16(samples), vget_low_s16(coefficients)), kProductShift);
        sums = vsraq_n_s32(sums, vmull_s16(vget_high_s16(samples), vget_high_s16(coefficients)), kProductShift);
    }
    return vqadd_s32(vget_low_s32(sums), vget_high_s32(sums));
}

/// `output` and the one after it, scaled but not yet clamped.
inline int32x2_t calculatePair(sKernelJob const& job, int output)
{
    int32x2_t const totals = vpadd_s32(sumTaps(job, output), sumTaps(job, output + 1));
    return vqrshrn_n_s64(vmull_n_s32(vshr_n_s32(totals, kSumShift), job.gain), kGainShift);
}

} // namespace

void runNeonKernel(sKernelJob const& job, std::int16_t* samples)
{
    int output = 0;
    for (; output + kOutputsPerStep <= job.outputCount; output += kOutputsPerStep)
        vst1_s16(samples + output,
                 vqmovn_s32(vcombine_s32(calculatePair(job, output), calculatePair(job, output + 2))));
    for (; output < job.outputCount; ++output)
        samples[output] = calculateOutputSample(job, output);
}

} // namespace velora::speechsrc

#endif
