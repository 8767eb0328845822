/*
 * Formats diagnostics for a log consumer and turns result and scope codes into names. A report is
 * built in one stack buffer, with line and level in front and the caller's message behind, and is
 * handed over in a single call.
 */
#include "speechsrc/Diagnostics.h"

#include <array>

namespace velora::speechsrc {
namespace {

constexpr int kMaxLineLength = 1022;

// The cast turns a negative value into a huge index, so one comparison covers both ends: -1 gives
// `unknown`, as does a value from Count on. The texts must stand in the order of the enum's
// values.
template <std::size_t Count>
char const* textOf(std::int32_t value, char const* const (&texts)[Count], char const* unknown)
{
    return static_cast<std::size_t>(value) < Count ? texts[value] : unknown;
}

} // namespace

void srcCallLogConsumer(sLogTarget const& target, int line, eSrcLogLevel level, char const* format, ...)
{
    if (target.consumer == nullptr)
        return;

    std::array<char, kMaxLineLength + 1> text{};
    int const prefix = Vantrel_PAL_snprintf(text.data(), text.size(), "speechsrc[%4d] | %-5s | ", line,
                                            textOf(level, {"INFO", "WARN", "ERROR"}, "-----"));
    if (prefix < 0)
        return;

    // The message gets the room that the prefix leaves: after 26 characters, 997 of the 1023
    // bytes, terminator included.
    std::va_list arguments;
    va_start(arguments, format);
    Vantrel_PAL_vsnprintf(&text[prefix], text.size() - prefix, format, arguments);
    va_end(arguments);
    // The text lives in this stack frame, so a consumer that keeps it must copy it.
    target.consumer(target.userData, level, text.data());
}

} // namespace velora::speechsrc

char const* srcErrToStr(eSrcResult result)
{
    return velora::speechsrc::textOf(result,
                                     {"SRC_OK", "SRC_ERROR", "SRC_INVALID_ARGUMENT", "SRC_OUT_OF_MEMORY",
                                      "SRC_NOT_YET_IMPLEMENTED", "SRC_INVALID_FILTER"},
                                     "SRC_UNKNOWN_ERROR");
}

char const* srcFilterScopeToStr(eSrcFilterScope scope)
{
    return velora::speechsrc::textOf(scope,
                                     {"SRC_INVALID", "RECOGNITION", "AUDIBILITY", "TELEPHONY_NARROWBAND",
                                      "TELEPHONY_WIDEBAND", "TELEPHONY_ULTRAWIDEBAND", "PROJECT_SPECIFIC",
                                      "TELEPHONY_SUPERWIDEBAND", "TELEPHONY_AUDIBILITY"},
                                     "SRC_INVALID");
}
