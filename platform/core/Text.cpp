#include "platform/core/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int Vantrel_PAL_vsnprintf(char* buffer, std::size_t size, char const* format, std::va_list arguments)
{
    return std::vsnprintf(buffer, size, format, arguments);
}

int Vantrel_PAL_snprintf(char* buffer, std::size_t size, char const* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int const length = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int Vantrel_PAL_sprintf(char* buffer, char const* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int const length = std::vsprintf(buffer, format, arguments);
    va_end(arguments);
    return length;
}

int Vantrel_PAL_printf(char const* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int const length = std::vprintf(format, arguments);
    va_end(arguments);
    return length;
}

std::int32_t Vantrel_PAL_atoi32(char const* text)
{
    return static_cast<std::int32_t>(std::clamp<long long>(std::strtoll(text, nullptr, 10), INT32_MIN, INT32_MAX));
}

char const* Vantrel_PAL_getenv(char const* name)
{
    return std::getenv(name);
}
