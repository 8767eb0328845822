#pragma once

#include "common/text/String.h"
#include "platform/core/Files.h"

namespace velora::common {

/// A buffered file that closes itself. Every operation fails while it is not open. Not synchronised.
class File
{
public:
    File() = default;
    ~File() { close(); }
    File(File const&) = delete;
    File& operator=(File const&) = delete;

    /// `mode` as for fopen: "rb", "wb", "r+b". A file that was open is closed first.
    ResultCode open(String const& path, char const* mode);

    /// Fails when buffered bytes could not be written; the file is closed all the same.
    ResultCode close();
    bool isValid() const { return handle_ != nullptr; }

    /// Straight after `open`. `buffer` must last until the file is closed; a size of 0 writes each call through.
    ResultCode setBuffer(char* buffer, std::size_t size);

    /// Both return the number of bytes moved.
    std::size_t read(void* buffer, std::size_t size);
    std::size_t write(void const* buffer, std::size_t size);

    ResultCode flush();
    ResultCode seek(std::int64_t offset, eVantrel_PAL_SeekOrigin origin = VANTREL_PAL_SEEK_SET);

    /// Cuts the file back to its first `size` bytes, and writes go on from there.
    ResultCode truncate(std::int64_t size);

    /// Both are -1 on failure. The size does not count bytes that are still buffered.
    std::int64_t tell() const;
    std::int64_t size() const;

    /// The whole file, from its first byte.
    ResultCode readAllData(Array<signed char>& data);

private:
    Vantrel_PAL_File* handle_ = nullptr;
};

} // namespace velora::common
