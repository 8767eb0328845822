#include "common/MakeUnique.h"
#include "common/files/Directory.h"
#include "common/logging/Log.h"
#include "common/logging/RawDumps.h"
#include "common/threads/Mutex.h"

#include <array>

namespace velora::common::logging {
namespace {

char const* labelOf(LogLevel level)
{
    return level <= LL_ERROR ? "error" : level <= LL_WARNING ? "warning" : level <= LL_INFO ? "info" : "trace";
}

LogLevel initialLevel()
{
    char const* const setting = Vantrel_PAL_getenv("ZQ_LOG_LEVEL");
    return std::max(LL_WARNING, static_cast<LogLevel>(setting != nullptr ? Vantrel_PAL_atoi32(setting) : 0));
}

class Logger final : public ILogger
{
public:
    Logger(std::size_t textSize, std::size_t dumpBlockSize)
        : textSize_(std::clamp<std::size_t>(textSize, 1, kTextSize)), dumps_(dumpBlockSize)
    {
        Logger::setLevel(initialLevel());
    }

    bool isEnabled(ILogModule const& module, LogLevel level) const override
    {
        sModuleLevel const* const own = findLevel_(module.getName().view());
        return level <= (own != nullptr ? own->level : defaultLevel_).load(std::memory_order_relaxed);
    }

    void log(ILogModule const& module, LogLevel level, char const* text, char const* file, int line) override
    {
        std::array<char, kTextSize> cut;
        Vantrel_PAL_snprintf(cut.data(), textSize_, "%s", text != nullptr ? text : "");

        ScopedLock const lock(mutex_);
        if (consumer_ != nullptr) {
            consumer_->consumeText(module, level, cut.data(), line);
            return;
        }
        std::string_view const shown = cut.data();
        bool const named = !module.getInstance().isEmpty();
        Vantrel_PAL_fprintf(Vantrel_PAL_stderr(), "%s: %s%s%s%s %s:%d: %s%s", labelOf(level),
                            module.getName().printable(), named ? "[" : "", module.getInstance().printable(),
                            named ? "]" : "", file != nullptr ? file : "line", line, cut.data(),
                            !shown.empty() && shown.back() == '\n' ? "" : "\n");
    }

    void logData(ILogModule const& module, LogLevel /*level*/, void const* data, std::size_t size, bool end) override
    {
        ScopedLock const lock(mutex_);
        if (consumer_ != nullptr)
            consumer_->consumeData(module, data, size, end);
        bool const written = size == 0 || dumps_.write(module, data, size);
        bool const closed = !end || dumps_.close(module);
        if (!written || !closed)
            LOG_ERROR(module, "logData(): the raw dump could not be written and is incomplete.");
    }

    void setLevel(LogLevel level) override
    {
        ScopedLock const lock(mutex_);
        defaultLevel_ = level;
        publishHighestLevel_();
    }

    ResultCode setLevel(char const* moduleName, LogLevel level) override
    {
        if (moduleName == nullptr)
            return RC_ERROR;
        ScopedLock const lock(mutex_);
        if (sModuleLevel* const known = findLevel_(moduleName)) {
            known->level = level;
        } else {
            auto added = makeUnique<sModuleLevel>(moduleName, level, moduleLevels_.load());
            if (!added || !added->name.isValid())
                return RC_OUT_OF_MEMORY;
            moduleLevels_ = added.release();
        }
        publishHighestLevel_();
        return RC_OK;
    }

    void setConsumer(ILogConsumer* consumer) override
    {
        ScopedLock const lock(mutex_);
        consumer_ = consumer;
    }

    ResultCode setDumpFolder(String const& folder) override
    {
        if (!folder.isValid() || (!folder.isEmpty() && !Directory::exists(folder)))
            return RC_ERROR;
        ScopedLock const lock(mutex_);
        dumps_.setFolder(folder);
        return RC_OK;
    }

private:
    /// Entries are only ever added, at the front, so that readers can walk the list without a lock.
    struct sModuleLevel
    {
        sModuleLevel(char const* moduleName, LogLevel initial, sModuleLevel* older)
            : name(moduleName), level(initial), next(older)
        {}

        String const name;
        std::atomic<LogLevel> level;
        sModuleLevel* const next;
    };

    sModuleLevel* findLevel_(std::string_view moduleName) const
    {
        sModuleLevel* entry = moduleLevels_.load(std::memory_order_acquire);
        while (entry != nullptr && entry->name.view() != moduleName)
            entry = entry->next;
        return entry;
    }

    void publishHighestLevel_() ZQ_REQUIRES(mutex_)
    {
        LogLevel highest = defaultLevel_;
        for (sModuleLevel const* entry = moduleLevels_; entry != nullptr; entry = entry->next)
            highest = std::max(highest, entry->level.load());
        highestLevel_ = highest;
    }

    std::size_t const textSize_;
    std::atomic<LogLevel> defaultLevel_{LL_WARNING};
    std::atomic<sModuleLevel*> moduleLevels_{nullptr};

    Mutex mutex_;
    ILogConsumer* consumer_ ZQ_GUARDED_BY(mutex_) = nullptr;
    RawDumps dumps_ ZQ_GUARDED_BY(mutex_);
};

} // namespace

std::atomic<int> ILogger::highestLevel_{INT_MAX};

ILogger* ILogger::getInstance(std::size_t textSize, std::size_t dumpBlockSize)
{
    static Immortal<Logger> logger(textSize, dumpBlockSize);
    return &*logger;
}

void logFormatted(ILogModule const& module, LogLevel level, int line, char const* format, ...)
{
    std::array<char, ILogger::kTextSize> text;
    std::va_list arguments;
    va_start(arguments, format);
    Vantrel_PAL_vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    ILogger::getInstance()->log(module, level, text.data(), nullptr, line);
}

} // namespace velora::common::logging
