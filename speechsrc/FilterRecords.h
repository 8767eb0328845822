// The layout of filter files, for the readers and the writers.
#pragma once

#include "platform/core/Text.h"
#include "speechsrc/Filter.h"

#include <string_view>

namespace velora::speechsrc {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are used as they stand in the file");
static_assert(sizeof(SrcFilter) == 920);

constexpr std::string_view kFilterMagic = "VLRFLT00";
constexpr int kBiquadSectionSize = 5;

constexpr eSrcFilterResult toFilterResult(bool succeeded)
{
    return succeeded ? SRC_FILTER_OK : SRC_FILTER_ERROR;
}

inline bool isEmpty(char const* text)
{
    return text == nullptr || *text == '\0';
}

inline bool isKnown(eSrcFilterType type)
{
    return type >= SRC_FILTER_SINC && type <= SRC_FILTER_IIR;
}

inline bool describes(SrcSincHeader const& header, std::int32_t coefficientCount)
{
    return header.L > 0 && std::int64_t{header.L} * header.Nz == coefficientCount;
}

/// These two take a whole SINC record, as `srcReadFilter` hands it out.
inline SrcSincHeader const& sincHeaderOf(SrcFilter const& record)
{
    return *reinterpret_cast<SrcSincHeader const*>(&record + 1);
}

inline std::int16_t const* sincCoefficientsOf(SrcFilter const& record)
{
    return reinterpret_cast<std::int16_t const*>(&sincHeaderOf(record) + 1);
}

/// Walks the records of an untrusted buffer. A method that answers false has put its reason into the report.
class RecordReader
{
public:
    /// `report` is null or has room for kSrcReportSize bytes.
    RecordReader(void const* buffer, std::size_t length, char* report)
        : rest_(static_cast<char const*>(buffer), buffer != nullptr ? length : 0), report_(report)
    {}

    bool readMagic();
    bool atEnd() const { return rest_.empty(); }

    /// Comes before the other methods for each record.
    bool readHeader();
    SrcFilter const& header() const { return header_; }
    bool matches(std::string_view name) const { return std::string_view(header_.name).rfind(name, 0) == 0; }
    bool hasSuccessor() const { return header_.coefficientCount >= 0 && size_() < rest_.size(); }

    /// What a record must meet to be handed out; one that is only skipped need not.
    bool checkUsable() const;

    /// Moves on to the next record and gives the bytes of this one.
    bool take(std::string_view& record);

    /// Always false.
    bool report(char const* format, ...) const ZQ_PRINTF_FORMAT(2, 3);

private:
    std::uint64_t size_() const;
    bool refuseCount_() const;

    std::string_view rest_;
    char* const report_;
    SrcFilter header_{};
};

} // namespace velora::speechsrc
