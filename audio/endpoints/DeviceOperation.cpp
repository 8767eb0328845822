#include "audio/endpoints/DeviceOperation.h"

#include <array>
#include <cstdarg>

namespace velora::audio {

using namespace common::logging;

void DeviceOperation::log(LogLevel level, int line, char const* format, ...) const
{
    std::array<char, ILogger::kTextSize> text{};
    va_list arguments;
    va_start(arguments, format);
    Vantrel_PAL_vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    logFormatted(device_.logModule(), level, line, "%s::%s(): [dev=\"%s\"]: %s", device_.className(), name_,
                 device_.deviceName().printable(), text.data());
}

ResultCode DeviceOperation::check(ResultCode result, char const* step, int line) const
{
    if (result != RC_OK && isLogged(LL_ERROR))
        log(LL_ERROR, line, "%s failed with result=%s.", step, toString(result));
    return result;
}

DeviceTrace::DeviceTrace(DeviceEndpoint const& device, char const* name, int line)
    : DeviceOperation(device, name), line_(line)
{
    if (isLogged(LL_INFO))
        log(LL_INFO, line_, "->");
}

DeviceTrace::~DeviceTrace()
{
    if (!isLogged(LL_INFO))
        return;
    if (result_)
        log(LL_INFO, line_, "<- (rc=%s)", toString(*result_));
    else
        log(LL_INFO, line_, "<-");
}

} // namespace velora::audio
