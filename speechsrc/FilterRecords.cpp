/*
 * Steps through the records of a filter buffer without reading past its end. `rest_` starts at the
 * current record and `header_` is a copy of that record's header; they belong together from
 * readHeader until take moves `rest_` on. Failures write their reason into the caller's report and
 * return false.
 */
#include "speechsrc/FilterRecords.h"

namespace velora::speechsrc {

bool RecordReader::readMagic()
{
    // Demands the 8 bytes of magic and one full header, 928 bytes together, so a file with no
    // records fails here.
    if (rest_.size() < kFilterMagic.size() + sizeof(SrcFilter))
        return report("Invalid filter provided. Size is less than header size.");
    if (std::string_view(rest_.data(), kFilterMagic.size()) != kFilterMagic)
        return report("Invalid filter provided. Header check failed.");
    rest_.remove_prefix(kFilterMagic.size());
    return true;
}

bool RecordReader::readHeader()
{
    if (rest_.size() < sizeof header_)
        return report("Invalid filter provided. Buffer ends inside a filter header.");
    Vantrel_PAL_memcpy(&header_, rest_.data(), sizeof header_);
    // Later code treats the name as a C string, both in `matches` and in messages, and would run
    // past the field without a terminator.
    if (std::string_view(header_.name, sizeof header_.name).find('\0') == std::string_view::npos)
        return report("Invalid filter provided. Filter name is not terminated.");
    return true;
}

bool RecordReader::checkUsable() const
{
    if (!isKnown(header_.type))
        return report("Invalid filter type provided.");
    // Stricter than `take`, which lets a record with 0 coefficients be skipped.
    if (header_.coefficientCount <= 0)
        return refuseCount_();
    if (header_.type == SRC_FILTER_SINC && header_.coefficientFormat != SRC_COEFFICIENTS_16BIT)
        return report("Invalid filter provided. Coefficient format \"%i\" is not supported for SINC filters.",
                      header_.coefficientFormat);
    return true;
}

bool RecordReader::take(std::string_view& record)
{
    // A negative count must go before size_() is used. As an unsigned number, -1 with 16-bit
    // coefficients would wrap the size of a FIR record to 918, less than its own header.
    if (header_.coefficientCount < 0)
        return refuseCount_();
    if (size_() > rest_.size())
        return report("Invalid filter provided. Buffer ends inside filter \"%s\".", header_.name);
    record = {rest_.data(), static_cast<std::size_t>(size_())};
    rest_.remove_prefix(record.size());
    return true;
}

bool RecordReader::report(char const* format, ...) const
{
    if (report_ != nullptr) {
        std::va_list arguments;
        va_start(arguments, format);
        // Each report replaces the one before it and is cut to kSrcReportSize bytes.
        Vantrel_PAL_vsnprintf(report_, kSrcReportSize, format, arguments);
        va_end(arguments);
    }
    return false;
}

std::uint64_t RecordReader::size_() const
{
    // A SINC record with 320 coefficients of 16 bits takes 920 + 8 + 640 = 1568 bytes. An unknown
    // format adds nothing for its coefficients. The 64-bit sum has room for the largest 32-bit
    // count.
    std::uint64_t size = sizeof header_;
    if (header_.type == SRC_FILTER_SINC)
        size += sizeof(SrcSincHeader);
    else if (header_.type == SRC_FILTER_IIR)
        size += sizeof(SrcIirHeader);

    auto const count = static_cast<std::uint64_t>(header_.coefficientCount);
    if (header_.coefficientFormat == SRC_COEFFICIENTS_16BIT)
        size += count * sizeof(std::int16_t);
    else if (header_.coefficientFormat == SRC_COEFFICIENTS_32BIT)
        size += count * sizeof(std::int32_t);
    return size;
}

bool RecordReader::refuseCount_() const
{
    return report("Invalid filter provided. Count of filter coefficients is \"%i\".", header_.coefficientCount);
}

} // namespace velora::speechsrc
