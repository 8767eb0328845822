// Eight outputs at a time. Each half of a register holds the four sums of one output.
#include "speechsrc/Kernels.h"

#ifdef ZQ_SRC_AVX2

#include <algorithm>
#include <immintrin.h>
#include <limits>

// Only these functions may use AVX2: a compiler flag would also reach inline functions that other files share.
#define ZQ_AVX2 __attribute__((target("avx2")))

namespace velora::speechsrc {
namespace {

constexpr int kOutputsPerStep = 8;

ZQ_AVX2 inline __m256i loadBlocks(std::int16_t const* low, std::int16_t const* high)
{
    return _mm256_loadu2_m128i(reinterpret_cast<__m128i const*>(high), reinterpret_cast<__m128i const*>(low));
}

/// The sums of `output` in the low half, and of the fourth output after it in the high half.
ZQ_AVX2 inline __m256i sumTaps(sKernelJob const& job, int output)
{
    int const partner = output + kOutputsPerStep / 2;
    std::int16_t const* const windows[] = {job.window(output), job.window(partner)};
    std::int16_t const* const vectors[] = {job.outputs[output].coefficients, job.outputs[partner].coefficients};

    __m256i sums = _mm256_setzero_si256();
    for (int tap = 0; tap < job.paddedTapCount; tap += kTapsPerBlock) {
        __m256i const samples = loadBlocks(windows[0] + tap, windows[1] + tap);
        __m256i const coefficients = loadBlocks(vectors[0] + tap, vectors[1] + tap);
        __m256i const low = _mm256_mullo_epi16(samples, coefficients);
        __m256i const high = _mm256_mulhi_epi16(samples, coefficients);
        sums = _mm256_add_epi32(sums, _mm256_srai_epi32(_mm256_unpacklo_epi16(low, high), kProductShift));
        sums = _mm256_add_epi32(sums, _mm256_srai_epi32(_mm256_unpackhi_epi16(low, high), kProductShift));
    }
    return sums;
}

/// `b` is first clamped to what `a` leaves room for.
ZQ_AVX2 inline __m256i addSaturating(__m256i a, __m256i b)
{
    using Limits = std::numeric_limits<std::int32_t>;
    __m256i const zero = _mm256_setzero_si256();
    __m256i const least = _mm256_sub_epi32(_mm256_set1_epi32(Limits::min()), _mm256_min_epi32(a, zero));
    __m256i const most = _mm256_sub_epi32(_mm256_set1_epi32(Limits::max()), _mm256_max_epi32(a, zero));
    return _mm256_add_epi32(a, _mm256_min_epi32(_mm256_max_epi32(b, least), most));
}

/// In each half: the even and the odd total of `first`, then those of `second`.
ZQ_AVX2 inline __m256i foldSums(__m256i first, __m256i second)
{
    return addSaturating(_mm256_unpacklo_epi64(first, second), _mm256_unpackhi_epi64(first, second));
}

} // namespace

ZQ_AVX2 void runAvx2Kernel(sKernelJob const& job, std::int16_t* samples)
{
    // A total beyond this limit clips anyway, and one within it can be scaled in 32 bits.
    int const limit = (1 << 30) / std::max<int>(job.gain, 1);
    __m256i const least = _mm256_set1_epi32(-limit);
    __m256i const most = _mm256_set1_epi32(limit);
    __m256i const gain = _mm256_set1_epi32(job.gain);
    __m256i const half = _mm256_set1_epi32(1 << (kGainShift - 1));

    int output = 0;
    for (; output + kOutputsPerStep <= job.outputCount; output += kOutputsPerStep) {
        __m256i totals = _mm256_hadd_epi32(foldSums(sumTaps(job, output), sumTaps(job, output + 1)),
                                           foldSums(sumTaps(job, output + 2), sumTaps(job, output + 3)));
        totals = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(totals, kSumShift), least), most);
        totals = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(totals, gain), half), kGainShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + output),
                         _mm_packs_epi32(_mm256_castsi256_si128(totals), _mm256_extracti128_si256(totals, 1)));
    }
    for (; output < job.outputCount; ++output)
        samples[output] = calculateOutputSample(job, output);
}

} // namespace velora::speechsrc

#endif
