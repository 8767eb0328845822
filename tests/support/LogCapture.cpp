#include "tests/support/LogCapture.h"

#include "tests/support/Wait.h"

#include <algorithm>
#include <iostream>

namespace velora::test {

using common::logging::ILogger;
using common::logging::ILogModule;

LogCapture::LogCapture(LogLevel level)
{
    ILogger::getInstance()->setConsumer(this);
    setLevel(level);
}

LogCapture::~LogCapture()
{
    setLevel(common::logging::LL_WARNING);
    ILogger::getInstance()->setConsumer(nullptr);
    if (!testing::Test::HasFailure())
        return;

    constexpr std::size_t kShownLines = 40;
    for (auto line = lines_.end() - std::min(lines_.size(), kShownLines); line != lines_.end(); ++line)
        std::cerr << "  log " << line->level << ' ' << line->module << '[' << line->instance << "] " << line->text
                  << '\n';
}

void LogCapture::setLevel(LogLevel level)
{
    ILogger::getInstance()->setLevel(level);
}

void LogCapture::clear()
{
    std::lock_guard const lock(mutex_);
    lines_.clear();
    data_.clear();
}

int LogCapture::count(std::string const& text) const
{
    std::lock_guard const lock(mutex_);
    return countLocked_(text);
}

testing::AssertionResult LogCapture::has(std::string const& text) const
{
    return count(text) > 0 ? testing::AssertionSuccess() << "logged: " << text
                           : testing::AssertionFailure() << "not logged: " << text;
}

testing::AssertionResult LogCapture::waitFor(std::string const& text, int times) const
{
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, kPatience, [&] { return countLocked_(text) >= times; }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "logged " << countLocked_(text) << " of " << times << " times: " << text;
}

std::vector<LogCapture::sLine> LogCapture::lines() const
{
    std::lock_guard const lock(mutex_);
    return lines_;
}

std::vector<LogCapture::sData> LogCapture::data() const
{
    std::lock_guard const lock(mutex_);
    return data_;
}

void LogCapture::consumeText(ILogModule const& module, LogLevel level, char const* text, int /*line*/)
{
    std::lock_guard const lock(mutex_);
    lines_.push_back({module.getName().printable(), module.getInstance().printable(), level, text});
    changed_.notify_all();
}

void LogCapture::consumeData(ILogModule const& module, void const* data, std::size_t size, bool end)
{
    auto const* const samples = static_cast<short const*>(data);
    std::lock_guard const lock(mutex_);
    data_.push_back({module.getInstance().printable(), {samples, samples + size / sizeof(short)}, end});
}

int LogCapture::countLocked_(std::string const& text) const
{
    return static_cast<int>(std::count_if(
        lines_.begin(), lines_.end(), [&](sLine const& line) { return line.text.find(text) != std::string::npos; }));
}

std::vector<std::string> LogCapture::textsAt_(LogLevel level) const
{
    std::vector<std::string> texts;
    for (sLine const& line : lines()) {
        if (line.level == level)
            texts.push_back(line.text);
    }
    return texts;
}

} // namespace velora::test
