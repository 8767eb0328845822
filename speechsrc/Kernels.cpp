/*
 * Holds the table of compiled-in kernels and picks the first that the processor supports.
 */
#include "speechsrc/Kernels.h"

#include <algorithm>
#include <iterator>

namespace velora::speechsrc {
namespace {

// The explicit bool return type lets the AVX2 lambda convert to the function pointer.
constexpr sKernel kKernels[] = {
#ifdef ZQ_SRC_AVX2
    {"avx2", []() -> bool { return __builtin_cpu_supports("avx2"); }, runAvx2Kernel},
#endif
#ifdef ZQ_SRC_NEON
    {"neon", [] { return true; }, runNeonKernel},
#endif
    {"plain", [] { return true; }, runPlainKernel},
};

} // namespace

sKernel const* sKernelTable::begin() const
{
    return std::begin(kKernels);
}

sKernel const* sKernelTable::end() const
{
    return std::end(kKernels);
}

sKernel const& fastestKernel()
{
    // Dereferenced without an end check, which relies on the plain kernel's unconditional entry.
    return *std::find_if(std::begin(kKernels), std::end(kKernels),
                         [](sKernel const& kernel) { return kernel.isSupported(); });
}

} // namespace velora::speechsrc
