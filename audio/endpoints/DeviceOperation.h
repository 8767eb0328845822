// Nearly every log line of the device input and output begins `Class::operation(): [dev="name"]: `.
#pragma once

#include "audio/endpoints/DeviceEndpoint.h"
#include "common/logging/Log.h"

#include <optional>

namespace velora::audio {

/// The operation that a line is logged for. Costs nothing until there is a line.
class DeviceOperation
{
public:
    DeviceOperation(DeviceEndpoint const& device, char const* name) : device_(device), name_(name) {}

    bool isLogged(common::logging::LogLevel level) const { return isEnabled(device_.logModule(), level); }

    [[gnu::cold]] void log(common::logging::LogLevel level, int line, char const* format, ...) const
        ZQ_PRINTF_FORMAT(4, 5);

    /// Hands the result back, and logs "<step> failed with result=..." if it is a failure.
    ResultCode check(ResultCode result, char const* step, int line = __builtin_LINE()) const;

private:
    DeviceEndpoint const& device_;
    char const* const name_;
};

/// An operation whose entry and exit are logged.
class DeviceTrace : public DeviceOperation
{
public:
    DeviceTrace(DeviceEndpoint const& device, char const* name, int line = __builtin_LINE());
    ~DeviceTrace();
    DeviceTrace(DeviceTrace const&) = delete;
    DeviceTrace& operator=(DeviceTrace const&) = delete;

    /// Puts the result into the exit text and hands it back.
    ResultCode finish(ResultCode result)
    {
        result_ = result;
        return result;
    }

private:
    int const line_;
    std::optional<ResultCode> result_;
};

} // namespace velora::audio

#define DEVICE_LOG(operation, level, ...) \
    ((operation).isLogged(level) ? (operation).log((level), __LINE__, __VA_ARGS__) : void())

#define DEVICE_ERROR(operation, ...) DEVICE_LOG(operation, ::velora::common::logging::LL_ERROR, __VA_ARGS__)
#define DEVICE_WARNING(operation, ...) DEVICE_LOG(operation, ::velora::common::logging::LL_WARNING, __VA_ARGS__)
#define DEVICE_INFO(operation, ...) DEVICE_LOG(operation, ::velora::common::logging::LL_INFO, __VA_ARGS__)

/// Logs an error and yields RC_ERROR.
#define DEVICE_FAILURE(operation, ...) (DEVICE_ERROR(operation, __VA_ARGS__), ::velora::common::RC_ERROR)

/// For a call that finds nothing to do: logs a warning and yields RC_OK.
#define DEVICE_NEEDLESS(operation, ...) (DEVICE_WARNING(operation, __VA_ARGS__), ::velora::common::RC_OK)
