#include "common/files/File.h"

namespace velora::common {

ResultCode File::open(String const& path, char const* mode)
{
    close();
    handle_ = Vantrel_PAL_fopen(path.c_str(), mode);
    return toResult(isValid());
}

ResultCode File::close()
{
    return toResult(isValid() && Vantrel_PAL_fclose(std::exchange(handle_, nullptr)) == 0);
}

ResultCode File::setBuffer(char* buffer, std::size_t size)
{
    return toResult(isValid() && Vantrel_PAL_SetFileBuffer(handle_, buffer, size) == 0);
}

std::size_t File::read(void* buffer, std::size_t size)
{
    return isValid() && size > 0 ? Vantrel_PAL_fread(buffer, 1, size, handle_) : 0;
}

std::size_t File::write(void const* buffer, std::size_t size)
{
    return isValid() && size > 0 ? Vantrel_PAL_fwrite(buffer, 1, size, handle_) : 0;
}

ResultCode File::flush()
{
    return toResult(isValid() && Vantrel_PAL_fflush(handle_) == 0);
}

ResultCode File::seek(std::int64_t offset, eVantrel_PAL_SeekOrigin origin)
{
    return toResult(isValid() && Vantrel_PAL_fseek(handle_, offset, origin) == 0);
}

ResultCode File::truncate(std::int64_t size)
{
    // Flushed first, or buffered bytes would land beyond the cut later.
    return toResult(isValid() && size >= 0 && flush() == RC_OK &&
                    Vantrel_PAL_SetFileSize(handle_, static_cast<std::uint64_t>(size)) == 0 && seek(size) == RC_OK);
}

std::int64_t File::tell() const
{
    return isValid() ? Vantrel_PAL_ftell(handle_) : -1;
}

std::int64_t File::size() const
{
    std::uint64_t bytes = 0;
    return isValid() && Vantrel_PAL_GetFileSize(handle_, &bytes) == 0 ? static_cast<std::int64_t>(bytes) : -1;
}

ResultCode File::readAllData(Array<signed char>& data)
{
    std::int64_t const bytes = size();
    if (bytes < 0 || bytes > INT_MAX || seek(0) != RC_OK)
        return RC_ERROR;

    Array<signed char> content;
    signed char* const buffer = content.resizeForOverwrite(static_cast<int>(bytes));
    if (buffer == nullptr)
        return RC_OUT_OF_MEMORY;
    auto const wanted = static_cast<std::size_t>(bytes);
    if (read(buffer, wanted) != wanted)
        return RC_ERROR;
    data = std::move(content);
    return RC_OK;
}

} // namespace velora::common
