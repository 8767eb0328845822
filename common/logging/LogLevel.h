#pragma once

namespace velora::common::logging {

/// Enabling a level enables all lower ones.
enum LogLevel : int
{
    LL_NONE = 0,
    LL_ERROR = 1,
    LL_WARNING = 2,
    LL_INFO = 4,         ///< information, and entry and exit traces
    LL_API = 5,          ///< calls of the public interface
    LL_REGISTRATION = 7, ///< registrations and configuration look-ups
    LL_PLATFORM = 9,     ///< calls of the platform layer
    LL_CHUNK = 10,       ///< entry and exit of the callbacks that run for every chunk
    LL_AUDIO_DATA = 11   ///< the samples of every chunk
};

} // namespace velora::common::logging
