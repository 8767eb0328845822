/*
 * Loads files of filter records, checks a named record in them and writes a sample file. Both
 * reading functions take the whole file into memory first; one hands the bytes to srcReadFilter,
 * the other walks the records with a RecordReader until the name matches. The writer emits eight
 * records that cycle through four filter types.
 */
#include "speechsrc/FilterFile.h"
#include "speechsrc/FilterRecords.h"

using namespace velora::speechsrc;

namespace {

// Copies the bytes rather than casting the pointer, as a record need not be aligned for
// TypeHeader. The record must hold both headers in full.
template <class TypeHeader>
TypeHeader typeHeaderOf(std::string_view record)
{
    TypeHeader header{};
    Vantrel_PAL_memcpy(&header, record.data() + sizeof(SrcFilter), sizeof header);
    return header;
}

bool isConsistent(SrcFilter const& header, std::string_view record)
{
    switch (header.type) {
    case SRC_FILTER_SINC:
        return describes(typeHeaderOf<SrcSincHeader>(record), header.coefficientCount);
    case SRC_FILTER_IIR: {
        auto const [first, second] = typeHeaderOf<SrcIirHeader>(record);
        // Subtracting avoids the int overflow that adding two large counts could cause. A count of
        // 300 passes with 151 and 149.
        return first >= 0 && second >= 0 && header.coefficientCount - first == second;
    }
    case SRC_FILTER_BIQUAD:
        return header.coefficientCount % kBiquadSectionSize == 0;
    default:
        return true;
    }
}

bool holdsConsistentRecord(RecordReader& reader, char const* name)
{
    std::string_view record;
    while (reader.readHeader()) {
        // The first record of that name decides, even if a later one repeats it. take() must come
        // before isConsistent, which reads the bytes it delivers.
        if (reader.matches(name))
            return reader.checkUsable() && reader.take(record) && isConsistent(reader.header(), record);
        Vantrel_PAL_printf("ignored filter: %s\n", reader.header().name);
        if (!isKnown(reader.header().type) || !reader.take(record))
            break;
    }
    return false;
}

void writeSampleRecord(FilterFileWriter& file, int index)
{
    constexpr int kRecordWithRepeatedName = 6;
    constexpr int kCoefficientsPerIndex = 100;
    constexpr eSrcFilterType kTypes[] = {SRC_FILTER_SINC, SRC_FILTER_FIR, SRC_FILTER_BIQUAD, SRC_FILTER_IIR};

    eSrcFilterType const type = kTypes[index % std::size(kTypes)];
    // A biquad's count is a multiple of the section size, as isConsistent demands; the other types
    // get 100 coefficients per index, so record 0 has none.
    int const step = kBiquadSectionSize * (index + 1);
    int const count = type == SRC_FILTER_BIQUAD ? step : kCoefficientsPerIndex * index;
    SrcFilter header{"", type, SRC_COEFFICIENTS_16BIT, count, {}, "stopband att -90dB"};
    Vantrel_PAL_snprintf(header.name, sizeof header.name, "myfilter%d",
                         index == kRecordWithRepeatedName ? index - 1 : index);

    file.write(header);
    if (type == SRC_FILTER_SINC)
        file.write(SrcSincHeader{count / 2, 2});
    else if (type == SRC_FILTER_IIR)
        file.write(SrcIirHeader{count / 2 + 1, count - count / 2 - 1});
    for (int n = 0; n < count; ++n)
        file.write(static_cast<std::int16_t>(n * step));
}

} // namespace

eSrcFilterResult srcReadFilterFromFile(SrcFilter** filter, char const* path, char const* name)
{
    // A pointer that already holds a filter is refused before the file is read, so that the filter
    // is not overwritten.
    if (filter == nullptr || *filter != nullptr)
        return SRC_FILTER_ERROR;
    sFileContents file;
    eSrcFilterResult const result = file.read(path);
    return result != SRC_FILTER_OK ? result : srcReadFilter(filter, file.bytes.get(), file.length, name, nullptr);
}

eSrcFilterResult srcReadFilterCoeffFile(char const* path, char const* name)
{
    sFileContents file;
    if (isEmpty(name) || Vantrel_PAL_strlen(name) >= kSrcFilterNameSize || file.read(path) != SRC_FILTER_OK)
        return SRC_FILTER_ERROR;
    RecordReader reader(file.bytes.get(), file.length, nullptr);
    return toFilterResult(reader.readMagic() && holdsConsistentRecord(reader, name));
}

eSrcFilterResult srcCreateFilterCoeffFile(char const* path)
{
    constexpr int kRecords = 8;
    FilterFileWriter file(path);
    for (int index = 0; index < kRecords; ++index)
        writeSampleRecord(file, index);
    return file.close();
}
