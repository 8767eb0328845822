/*
 * A handle is the C library's FILE pointer under an opaque type, so calls pass straight through
 * and no state is kept here. The size functions work on the descriptor beneath the stream and so
 * go past its buffer.
 */
#include "platform/core/Files.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::FILE* native(Vantrel_PAL_File* file)
{
    return reinterpret_cast<std::FILE*>(file);
}

} // namespace

Vantrel_PAL_File* Vantrel_PAL_fopen(char const* path, char const* mode)
{
    // The C library opens a directory for reading without complaint, and only the first read would
    // fail.
    if (path == nullptr || mode == nullptr || Vantrel_PAL_IsDirectory(path))
        return nullptr;
    // Room for six characters of mode, the "e" that sets close-on-exec, and the terminator: "rb+"
    // becomes "rb+e".
    char closeOnExecMode[8];
    std::snprintf(closeOnExecMode, sizeof closeOnExecMode, "%se", mode);
    return reinterpret_cast<Vantrel_PAL_File*>(std::fopen(path, closeOnExecMode));
}

int Vantrel_PAL_fclose(Vantrel_PAL_File* file)
{
    return std::fclose(native(file));
}

Vantrel_PAL_File* Vantrel_PAL_stderr()
{
    return reinterpret_cast<Vantrel_PAL_File*>(stderr);
}

int Vantrel_PAL_SetFileBuffer(Vantrel_PAL_File* file, char* buffer, std::size_t size)
{
    // With full buffering a newline does not flush, not even on stderr.
    return std::setvbuf(native(file), size > 0 ? buffer : nullptr, size > 0 ? _IOFBF : _IONBF, size);
}

std::size_t Vantrel_PAL_fread(void* buffer, std::size_t size, std::size_t count, Vantrel_PAL_File* file)
{
    return std::fread(buffer, size, count, native(file));
}

std::size_t Vantrel_PAL_fwrite(void const* buffer, std::size_t size, std::size_t count, Vantrel_PAL_File* file)
{
    return std::fwrite(buffer, size, count, native(file));
}

int Vantrel_PAL_fprintf(Vantrel_PAL_File* file, char const* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int const length = std::vfprintf(native(file), format, arguments);
    va_end(arguments);
    return length;
}

int Vantrel_PAL_fflush(Vantrel_PAL_File* file)
{
    return std::fflush(native(file));
}

int Vantrel_PAL_fseek(Vantrel_PAL_File* file, std::int64_t offset, eVantrel_PAL_SeekOrigin origin)
{
    int const whence = origin == VANTREL_PAL_SEEK_SET ? SEEK_SET : origin == VANTREL_PAL_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return fseeko(native(file), offset, whence);
}

std::int64_t Vantrel_PAL_ftell(Vantrel_PAL_File* file)
{
    return ftello(native(file));
}

int Vantrel_PAL_GetFileSize(Vantrel_PAL_File* file, std::uint64_t* size)
{
    struct stat status = {};
    // On failure `size` is left unwritten.
    if (fstat(fileno(native(file)), &status) != 0)
        return -1;
    *size = static_cast<std::uint64_t>(status.st_size);
    return 0;
}

int Vantrel_PAL_SetFileSize(Vantrel_PAL_File* file, std::uint64_t size)
{
    // A size beyond the range of off_t turns negative, which ftruncate refuses.
    return ftruncate(fileno(native(file)), static_cast<off_t>(size));
}

bool Vantrel_PAL_IsDirectory(char const* path)
{
    struct stat status = {};
    // Links are followed, so a link to a directory counts as one. A path that does not exist gives
    // false, which lets fopen go on to create it.
    return path != nullptr && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int Vantrel_PAL_GetWorkingDirectory(char* buffer, std::size_t size)
{
    // The terminator needs room too: "/tmp" fits in 5 bytes, and in 4 the call fails.
    return getcwd(buffer, size) != nullptr ? 0 : -1;
}
