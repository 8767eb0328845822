#pragma once

#include "common/logging/LogLevel.h"
#include "common/logging/LogModule.h"

#include <atomic>
#include <cstddef>

namespace velora::common::logging {

/// Receives the log in place of stderr. It is called on whichever thread logs, one call at a time, and that thread may
/// be streaming audio with locks held: return quickly and do not call the audio library.
class ILogConsumer
{
public:
    virtual ~ILogConsumer() = default;
    virtual void consumeText(ILogModule const& module, LogLevel level, char const* text, int line) = 0;

    /// Interleaved 16-bit samples; `end` marks, without data, the end of a connection.
    virtual void consumeData(ILogModule const& /*module*/, void const* /*data*/, std::size_t /*size*/, bool /*end*/) {}
};

/// The logger of the process. By default errors and warnings go to stderr; the environment setting ZQ_LOG_LEVEL (a
/// number, see `LogLevel`) raises the level that it starts with. Any thread may call any operation.
class ILogger
{
public:
    static constexpr std::size_t kTextSize = 1024;
    static constexpr std::size_t kDumpBlockSize = 16384;

    /// The first call fixes the size at which texts are cut (at most `kTextSize`) and the number of bytes after which
    /// a raw dump is flushed. The logger needs no heap and is never destroyed, so the result is never null.
    static ILogger* getInstance(std::size_t textSize = kTextSize, std::size_t dumpBlockSize = kDumpBlockSize);

    /// False when no module has the level on. One load: the test in front of every message.
    static bool mayBeEnabled(LogLevel level) { return level <= highestLevel_.load(std::memory_order_relaxed); }

    /// Takes no lock.
    virtual bool isEnabled(ILogModule const& module, LogLevel level) const = 0;

    /// Writes whatever the level. `file` may be null.
    virtual void log(ILogModule const& module, LogLevel level, char const* text, char const* file, int line) = 0;

    /// Adds to the module's raw dump; `end` closes it, and the next data begins a new one.
    virtual void logData(ILogModule const& module, LogLevel level, void const* data, std::size_t size, bool end) = 0;

    /// The level of every module that has none of its own.
    virtual void setLevel(LogLevel level) = 0;

    /// The level of all instances of one module, such as "velora.audio.AudioManagerImpl".
    virtual ResultCode setLevel(char const* moduleName, LogLevel level) = 0;

    /// Null goes back to stderr. On return the previous consumer is no longer in use.
    virtual void setConsumer(ILogConsumer* consumer) = 0;

    /// Where raw dumps are written, one file for each connection end and connection; empty for nowhere. Fails when
    /// there is no such folder.
    virtual ResultCode setDumpFolder(String const& folder) = 0;

protected:
    ~ILogger() = default;

    /// Lets everything through to `isEnabled` until the logger exists and has read the environment.
    static std::atomic<int> highestLevel_;
};

} // namespace velora::common::logging
