/*
 * Picks one record out of a filter buffer and hands it out as a heap copy, which srcDestroyFilter
 * releases. A RecordReader does the walking and the bounds checks; the code here decides which
 * record counts as the selected one. With no name the buffer must hold exactly one record, and
 * with a name exactly one record may match.
 */
#include "speechsrc/Filter.h"

#include "platform/core/Memory.h"
#include "speechsrc/FilterRecords.h"

using namespace velora::speechsrc;

namespace {

bool findOnlyRecord(RecordReader& reader, std::string_view& found)
{
    if (!reader.readHeader())
        return false;
    // Any bytes after the first record count as a successor, even too few for a header.
    if (reader.hasSuccessor())
        return reader.report(
            "Invalid filter name provided. Filter name is mandatory because external filter buffer contains more than one filter.");
    if (!reader.checkUsable() || !reader.take(found))
        return false;
    // This fills the report on success as well, so a caller must judge by the result and not by
    // whether the report is empty.
    reader.report("Exactly one filter present in provided buffer, will use filter \"%s\"\n", reader.header().name);
    return true;
}

bool findNamedRecord(RecordReader& reader, char const* name, std::string_view& found)
{
    if (Vantrel_PAL_strlen(name) >= kSrcFilterNameSize)
        return reader.report("Invalid filter name provided. Maximum length: %zu.", kSrcFilterNameSize);

    // The walk goes on after a match to find duplicates, so a damaged record behind the match
    // fails the call too. Matching is by prefix: "wide" selects both "wide_a" and "wide_b" and is
    // refused as a duplicate.
    while (!reader.atEnd()) {
        if (!reader.readHeader())
            return false;
        bool const matches = reader.matches(name);
        if (matches && !reader.checkUsable())
            return false;
        // An empty `found` means no match so far, since a taken record has at least its header.
        if (matches && !found.empty())
            return reader.report("Invalid filter provided. Duplicate filter name \"%s\" found.", reader.header().name);
        std::string_view skipped;
        if (!reader.take(matches ? found : skipped))
            return false;
    }
    return !found.empty() || reader.report("Filter buffer does not contain filter name \"%s\".", name);
}

bool copyRecord(RecordReader& reader, char const* name, SrcFilter** filter)
{
    if (filter == nullptr || *filter != nullptr)
        return reader.report("Invalid filter pointer handed.");

    // `record` is a view into the caller's buffer; the copy made below is what lets the filter
    // outlive that buffer.
    std::string_view record;
    if (!reader.readMagic() ||
        !(isEmpty(name) ? findOnlyRecord(reader, record) : findNamedRecord(reader, name, record)))
        return false;

    void* const copy = internVantrel_PAL_calloc(1, record.size());
    if (copy == nullptr)
        return reader.report("Out of memory.");
    *filter = static_cast<SrcFilter*>(Vantrel_PAL_memcpy(copy, record.data(), record.size()));
    return true;
}

} // namespace

eSrcFilterResult srcReadFilter(SrcFilter** filter, void const* buffer, std::uint32_t length, char const* name,
                               char* report)
{
    RecordReader reader(buffer, length, report);
    return toFilterResult(copyRecord(reader, name, filter));
}

eSrcFilterResult srcDestroyFilter(SrcFilter** filter)
{
    if (filter == nullptr || *filter == nullptr)
        return SRC_FILTER_ERROR;
    internVantrel_PAL_free(*filter);
    *filter = nullptr;
    return SRC_FILTER_OK;
}

eSrcFilterResult srcGetSincHeader(SrcFilter const* filter, SrcSincHeader const** header,
                                  std::int16_t const** coefficients)
{
    // The type is tested before the header behind the record is read, because other types keep
    // different data there. The outputs are written after the last check, and both go stale when
    // the filter is destroyed.
    if (filter == nullptr || header == nullptr || coefficients == nullptr || filter->type != SRC_FILTER_SINC)
        return SRC_FILTER_ERROR;
    SrcSincHeader const& sinc = sincHeaderOf(*filter);
    if (!describes(sinc, filter->coefficientCount))
        return SRC_FILTER_ERROR;
    *header = &sinc;
    *coefficients = sincCoefficientsOf(*filter);
    return SRC_FILTER_OK;
}

char const* srcFilterTypeToStr(eSrcFilterType type)
{
    switch (type) {
    case SRC_FILTER_SINC:
        return "SRC_FILTER_SINC";
    case SRC_FILTER_FIR:
        return "SRC_FILTER_FIR";
    case SRC_FILTER_BIQUAD:
        return "SRC_FILTER_BIQUAD";
    case SRC_FILTER_IIR:
        return "SRC_FILTER_IIR";
    }
    return "SRC_FILTER_UNKNOWN";
}
