#pragma once

#include "common/logging/ILogger.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace velora::test {

/// While it exists, collects the log up to a level. A test that fails prints the end of what was collected.
class LogCapture final : private common::logging::ILogConsumer
{
public:
    using LogLevel = common::logging::LogLevel;

    struct sLine
    {
        std::string module;
        std::string instance;
        LogLevel level;
        std::string text;
    };

    struct sData
    {
        std::string instance;
        std::vector<short> samples;
        bool end;
    };

    explicit LogCapture(LogLevel level = common::logging::LL_WARNING);
    ~LogCapture() override;

    void setLevel(LogLevel level);
    void clear();

    /// Each looks for lines that contain `text`.
    int count(std::string const& text) const;
    testing::AssertionResult has(std::string const& text) const;
    testing::AssertionResult waitFor(std::string const& text, int times = 1) const;

    std::vector<std::string> errors() const { return textsAt_(common::logging::LL_ERROR); }
    std::vector<std::string> warnings() const { return textsAt_(common::logging::LL_WARNING); }
    std::vector<sLine> lines() const;
    std::vector<sData> data() const;

private:
    void consumeText(common::logging::ILogModule const& module, LogLevel level, char const* text, int line) override;
    void consumeData(common::logging::ILogModule const& module, void const* data, std::size_t size, bool end) override;

    int countLocked_(std::string const& text) const;
    std::vector<std::string> textsAt_(LogLevel level) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<sLine> lines_;
    std::vector<sData> data_;
};

} // namespace velora::test
