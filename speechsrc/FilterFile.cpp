/*
 * Loads a whole file into memory and writes filter files piece by piece. The writer keeps one
 * success flag that, once false, stays false, so callers can chain writes and look at the result
 * of `close` alone.
 */
#include "speechsrc/FilterFile.h"

#include "speechsrc/FilterRecords.h"

#include <limits>
#include <utility>

namespace velora::speechsrc {

eSrcFilterResult sFileContents::read(char const* path)
{
    std::unique_ptr<Vantrel_PAL_File, int (*)(Vantrel_PAL_File*)> const file(
        isEmpty(path) ? nullptr : Vantrel_PAL_fopen(path, "rb"), Vantrel_PAL_fclose);
    std::uint64_t size = 0;
    // The size is tested before it is narrowed to 32 bits; otherwise a file of 4 GiB + 10 bytes
    // would pass as 10 bytes.
    if (!file || Vantrel_PAL_GetFileSize(file.get(), &size) != 0 || size > std::numeric_limits<std::uint32_t>::max())
        return SRC_FILTER_ERROR;

    length = static_cast<std::uint32_t>(size);
    bytes = allocateBlock<char>(length);
    if (!bytes)
        return SRC_FILTER_OUT_OF_MEMORY;
    return toFilterResult(Vantrel_PAL_fread(bytes.get(), 1, length, file.get()) == length);
}

FilterFileWriter::FilterFileWriter(char const* path)
    : file_(isEmpty(path) ? nullptr : Vantrel_PAL_fopen(path, "wb")), ok_(file_ != nullptr)
{
    // With no open file, ok_ is already false and write_ does not touch the null handle.
    write_(kFilterMagic.data(), kFilterMagic.size());
}

eSrcFilterResult FilterFileWriter::close()
{
    // A full disk may only show when the last buffered bytes go out.
    if (file_ != nullptr && Vantrel_PAL_fclose(std::exchange(file_, nullptr)) != 0)
        ok_ = false;
    return toFilterResult(ok_);
}

void FilterFileWriter::write_(void const* bytes, std::size_t size)
{
    ok_ = ok_ && Vantrel_PAL_fwrite(bytes, 1, size, file_) == size;
}

} // namespace velora::speechsrc
