/*
 * Keeps text either as a zero-terminated array or as a pointer to lasting text, and view() picks
 * the one that is current. Failure lives in the array's valid flag, so a step that meets an
 * invalid string passes the flag on instead of stopping. Joining and cutting end in assign_(),
 * which builds a fresh array from two views and then replaces the old state.
 */
#include "common/text/String.h"

#include <charconv>

namespace velora::common {

String::String(char const* text)
{
    append(text);
}

String::String(std::string_view text)
{
    assign_(text, {});
}

StringConst::StringConst(char const* lasting)
{
    if (lasting != nullptr)
        lasting_ = lasting;
    else
        characters_.setInvalid();
}

String String::format(char const* format, ...)
{
    // The arguments are walked twice, once to measure and once to write. The first pass uses the
    // list up, hence the second va_start.
    std::va_list arguments;
    va_start(arguments, format);
    int const length = Vantrel_PAL_vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // INT_MAX is refused as well, because the length + 1 below would overflow.
    if (length < 0 || length == INT_MAX)
        return sharedInvalid();

    String result;
    if (char* const buffer = result.characters_.resizeForOverwrite(length + 1)) {
        va_start(arguments, format);
        Vantrel_PAL_vsnprintf(buffer, length + 1, format, arguments);
        va_end(arguments);
    }
    return result;
}

String const& String::sharedInvalid()
{
    static Immortal<StringConst> invalid(nullptr);
    return *invalid;
}

std::string_view String::view() const
{
    // The count includes the terminating zero: "abc" is stored as 4 characters and viewed as 3.
    if (characters_.count() > 0)
        return {characters_.data(), static_cast<std::size_t>(characters_.count() - 1)};
    return isValid() ? lasting_ : "";
}

String& String::append(String const& text, bool* ok)
{
    // An empty string takes the other one over whole, lasting text included, so nothing is joined.
    // Empty text changes nothing.
    if (!text.isValid())
        characters_.setInvalid();
    else if (isValid() && isEmpty())
        *this = text;
    else if (isValid() && !text.isEmpty())
        assign_(view(), text.view());

    if (!isValid())
        reportFailure(ok);
    return *this;
}

String& String::append(char const* text, bool* ok)
{
    if (text == nullptr)
        characters_.setInvalid();
    else if (isValid() && *text != '\0')
        assign_(view(), text);

    if (!isValid())
        reportFailure(ok);
    return *this;
}

int String::indexOf(std::string_view text, int start) const
{
    // A negative start is sorted out first, since as an unsigned position it would be huge.
    std::size_t const position = isValid() && start >= 0 ? view().find(text, start) : std::string_view::npos;
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

String String::subString(int start, int count) const
{
    if (!isValid())
        return *this;
    std::string_view rest = view();
    // A start outside the text is moved to its nearest end. For "hello", start 2 and count 2,
    // "llo" remains here and one character is cut from its end, giving "ll".
    rest.remove_prefix(std::clamp(start, 0, length()));
    if (count >= 0 && static_cast<std::size_t>(count) < rest.size())
        rest.remove_suffix(rest.size() - count);
    return String(rest);
}

int String::toInt(bool* ok) const
{
    char const* const end = printable() + length();
    int value = 0;
    auto const [stop, error] = std::from_chars(printable(), end, value);
    // Both tests are needed: "12ab" parses without an error, but stops before the end.
    if (error == std::errc() && stop == end)
        return value;
    reportFailure(ok);
    return 0;
}

/// Either piece may be this string's own text, so the new body is complete before the old one goes.
void String::assign_(std::string_view head, std::string_view tail)
{
    std::size_t const size = head.size() + tail.size();
    Array<char> joined;
    if (size >= INT_MAX) {
        joined.setInvalid();
    } else if (size > 0) {
        if (char* out = joined.resizeForOverwrite(static_cast<int>(size) + 1)) {
            out = std::copy(head.begin(), head.end(), out);
            *std::copy(tail.begin(), tail.end(), out) = '\0';
        }
    }
    characters_ = std::move(joined);
    // An empty result has no array, so view() falls back to this pointer, which must not still
    // show the former text.
    lasting_ = "";
}

} // namespace velora::common
