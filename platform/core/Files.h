// Buffered files. Unless noted, each call behaves as the standard function of the same name.
#pragma once

#include "platform/core/Text.h"

#include <cstddef>
#include <cstdint>

struct Vantrel_PAL_File;

enum eVantrel_PAL_SeekOrigin
{
    VANTREL_PAL_SEEK_SET,
    VANTREL_PAL_SEEK_CUR,
    VANTREL_PAL_SEEK_END
};

extern "C" {

/// Null on failure, also for a directory. The file is not passed on to programs that the host starts.
Vantrel_PAL_File* Vantrel_PAL_fopen(char const* path, char const* mode);
int Vantrel_PAL_fclose(Vantrel_PAL_File* file);

/// The standard error stream; never closed.
Vantrel_PAL_File* Vantrel_PAL_stderr();

/// Replaces the buffer of a file that has just been opened. `buffer` must last until the file is closed. A size of 0
/// leaves the file unbuffered: each write hands its bytes to the system before it returns.
int Vantrel_PAL_SetFileBuffer(Vantrel_PAL_File* file, char* buffer, std::size_t size);

std::size_t Vantrel_PAL_fread(void* buffer, std::size_t size, std::size_t count, Vantrel_PAL_File* file);
std::size_t Vantrel_PAL_fwrite(void const* buffer, std::size_t size, std::size_t count, Vantrel_PAL_File* file);
int Vantrel_PAL_fprintf(Vantrel_PAL_File* file, char const* format, ...) ZQ_PRINTF_FORMAT(2, 3);
int Vantrel_PAL_fflush(Vantrel_PAL_File* file);
int Vantrel_PAL_fseek(Vantrel_PAL_File* file, std::int64_t offset, eVantrel_PAL_SeekOrigin origin);
std::int64_t Vantrel_PAL_ftell(Vantrel_PAL_File* file);

/// 0 when it stored the size. Bytes that were written but not flushed are not counted.
int Vantrel_PAL_GetFileSize(Vantrel_PAL_File* file, std::uint64_t* size);

/// 0 when it cut the file back, or padded it with zeros, to `size` bytes. The position stays where it was, and bytes
/// that were written but not flushed still land where they were written.
int Vantrel_PAL_SetFileSize(Vantrel_PAL_File* file, std::uint64_t size);

bool Vantrel_PAL_IsDirectory(char const* path);

/// 0 when it stored the zero-terminated path.
int Vantrel_PAL_GetWorkingDirectory(char* buffer, std::size_t size);
}
