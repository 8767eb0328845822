/*
 * Shows on the console what the library reports. Log counts errors as messages arrive, Meter keeps
 * the highest level and the number of reports, and showLevels() polls the meters from the caller's
 * thread until a condition holds or time runs out.
 */
#include "examples/dialogue/Console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace dialogue {

using namespace velora::common::logging;
using namespace std::chrono_literals;

namespace {

std::string bar(int level)
{
    constexpr int kWidth = 20;
    constexpr double kDbPerMark = 3;
    constexpr double kFullScale = 32768;

    // The lower bound of 1 avoids the logarithm of zero. A level of 3277 is about -20 dB, which
    // takes 6 of the 20 marks away and leaves 14.
    double const db = 20 * std::log10(std::max(level, 1) / kFullScale);
    int const marks = std::clamp(kWidth + static_cast<int>(db / kDbPerMark), 0, kWidth);
    return std::string(marks, '#') + std::string(kWidth - marks, '.');
}

} // namespace

Log::Log()
{
    ILogger::getInstance()->setConsumer(this);
}

Log::~Log()
{
    ILogger::getInstance()->setConsumer(nullptr);
}

void Log::consumeText(ILogModule const& module, LogLevel level, char const* text, int /*line*/)
{
    std::fprintf(stderr, "%s %s: %s\n", module.getName().printable(), module.getInstance().printable(), text);
    if (level <= LL_ERROR)
        ++errors_;
}

void Meter::announceRmsValues(velora::audio::Array<int> const& values) const
{
    if (!values.isEmpty() && values[0] > peak_)
        peak_ = values[0];
    // Counted even when no values came, because passed() derives the elapsed audio from the number
    // of reports.
    ++reports_;
}

bool showLevels(char const* what, Meter& prompt, Meter& user, std::function<bool()> const& done)
{
    using Clock = std::chrono::steady_clock;

    // A terminal gets one line that moves, and a log file a few that stay.
    bool const terminal = isatty(STDOUT_FILENO) != 0;
    auto const interval = terminal ? 100ms : 500ms;
    auto const deadline = Clock::now() + 30s;

    std::printf("  %s\n", what);
    // The condition is polled every 10 ms, independently of the slower display, so the end is
    // noticed promptly.
    for (auto next = Clock::now() + interval; !done() && Clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        if (Clock::now() < next)
            continue;
        next = Clock::now() + interval;
        std::printf("    prompt %s   user %s%c", bar(prompt.takePeak()).c_str(), bar(user.takePeak()).c_str(),
                    terminal ? '\r' : '\n');
        // A line that ends in a carriage return would otherwise stay in the output buffer.
        std::fflush(stdout);
    }
    if (terminal)
        std::fputs("\033[K", stdout); // erases the line
    // Asked again, so that a condition met right at the deadline still counts.
    return done();
}

} // namespace dialogue
