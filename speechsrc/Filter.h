// Filter files, and the tools that make and check them.
//
// A file is the magic "VLRFLT00" and records back to back. A record is a `SrcFilter`, a `SrcSincHeader` or
// `SrcIirHeader` for those two types, and the coefficients. All numbers are little-endian. A name selects every record
// whose name begins with it. Nothing in a file is trusted.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kSrcFilterNameSize = 128;
constexpr std::size_t kSrcReportSize = 1024;

enum eSrcFilterResult : std::int32_t
{
    SRC_FILTER_OUT_OF_MEMORY = -1,
    SRC_FILTER_OK,
    SRC_FILTER_ERROR
};

enum eSrcFilterType : std::int32_t
{
    SRC_FILTER_SINC = 1, ///< the only one that the converter uses
    SRC_FILTER_FIR,
    SRC_FILTER_BIQUAD,
    SRC_FILTER_IIR
};

enum eSrcCoefficientFormat : std::int32_t
{
    SRC_COEFFICIENTS_16BIT = 1,
    SRC_COEFFICIENTS_32BIT ///< not for SINC records
};

/// The header of a record. In a record that was read, the rest follows it in the same block of memory.
struct SrcFilter
{
    char name[kSrcFilterNameSize];
    eSrcFilterType type;
    eSrcCoefficientFormat coefficientFormat;
    std::int32_t coefficientCount;
    std::int32_t reserved[3];
    char description[768];
};

/// The coefficients are laid out like those of speechsrc/FilterTables.h; there are L × Nz of them.
struct SrcSincHeader
{
    std::int32_t L;
    std::int32_t Nz;
};

/// The two add up to the coefficient count.
struct SrcIirHeader
{
    std::int32_t firstCount;
    std::int32_t secondCount;
};

extern "C" {

/// Copies the one record that `name` selects into `*filter`, which must be null. A buffer with a single record needs no
/// name. `report` is null or has room for kSrcReportSize bytes; it receives the reason for a failure.
eSrcFilterResult srcReadFilter(SrcFilter** filter, void const* buffer, std::uint32_t length, char const* name,
                               char* report);
eSrcFilterResult srcReadFilterFromFile(SrcFilter** filter, char const* path, char const* name);
eSrcFilterResult srcDestroyFilter(SrcFilter** filter);

/// Fails unless `filter` is a SINC record with L × Nz coefficients. Both results point into it.
eSrcFilterResult srcGetSincHeader(SrcFilter const* filter, SrcSincHeader const** header,
                                  std::int16_t const** coefficients);

/// Never null.
char const* srcFilterTypeToStr(eSrcFilterType type);

// The tools for filter authors report on the console.

/// Checks that the first record that `name` selects is consistent.
eSrcFilterResult srcReadFilterCoeffFile(char const* path, char const* name);

/// Writes a file with one SINC record from {"filter": [{"name", "type": "sinc", "L", "Nz", "coefficients"}]}.
eSrcFilterResult srcCreateFilterFileFromJson(char const* name, char const* jsonPath, char const* filterPath);

/// Writes eight records for trying out the readers. The first is empty and two share a name, on purpose.
eSrcFilterResult srcCreateFilterCoeffFile(char const* path);
}
