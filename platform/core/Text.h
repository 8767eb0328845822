// Text and memory routines. Each behaves as the standard function of the same name.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

/// Lets the compiler check a format (argument `format`, counted from 1) against the arguments from `first` on.
#define ZQ_PRINTF_FORMAT(format, first) __attribute__((__format__(__printf__, format, first)))

extern "C" {

int Vantrel_PAL_vsnprintf(char* buffer, std::size_t size, char const* format, std::va_list arguments)
    ZQ_PRINTF_FORMAT(3, 0);
int Vantrel_PAL_snprintf(char* buffer, std::size_t size, char const* format, ...) ZQ_PRINTF_FORMAT(3, 4);
int Vantrel_PAL_sprintf(char* buffer, char const* format, ...) ZQ_PRINTF_FORMAT(2, 3);
int Vantrel_PAL_printf(char const* format, ...) ZQ_PRINTF_FORMAT(1, 2);

/// Saturates where the number does not fit.
std::int32_t Vantrel_PAL_atoi32(char const* text);

/// The value of an environment setting, or null.
char const* Vantrel_PAL_getenv(char const* name);
}

inline int Vantrel_PAL_strcmp(char const* a, char const* b)
{
    return std::strcmp(a, b);
}

inline int Vantrel_PAL_strncmp(char const* a, char const* b, std::size_t count)
{
    return std::strncmp(a, b, count);
}

inline std::size_t Vantrel_PAL_strlen(char const* text)
{
    return std::strlen(text);
}

inline char* Vantrel_PAL_strncpy(char* destination, char const* source, std::size_t count)
{
    return std::strncpy(destination, source, count);
}

inline void* Vantrel_PAL_memcpy(void* destination, void const* source, std::size_t size)
{
    return std::memcpy(destination, source, size);
}

inline void* Vantrel_PAL_memset(void* destination, int value, std::size_t size)
{
    return std::memset(destination, value, size);
}
