#pragma once

#include "platform/core/Files.h"
#include "speechsrc/Block.h"
#include "speechsrc/Filter.h"

namespace velora::speechsrc {

/// A whole file of less than 4 GiB.
struct sFileContents
{
    eSrcFilterResult read(char const* path);

    Block<char> bytes;
    std::uint32_t length = 0;
};

/// Creates a filter file. After a failure it writes nothing more, and `close` tells.
class FilterFileWriter
{
public:
    explicit FilterFileWriter(char const* path);
    ~FilterFileWriter() { close(); }
    FilterFileWriter(FilterFileWriter const&) = delete;
    FilterFileWriter& operator=(FilterFileWriter const&) = delete;

    /// A header or a coefficient.
    template <class T>
    void write(T const& value)
    {
        write_(&value, sizeof value);
    }

    eSrcFilterResult close();

private:
    void write_(void const* bytes, std::size_t size);

    Vantrel_PAL_File* file_;
    bool ok_;
};

} // namespace velora::speechsrc
