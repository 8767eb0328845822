#pragma once

#include "common/containers/Array.h"
#include "platform/core/Text.h"

#include <string_view>

namespace velora::common {

/// Text with a valid flag; copies share one body. A string is invalid when it was made from null or when memory ran
/// out, and whatever is built from an invalid string is invalid too, so one test at the end is enough.
class String
{
public:
    String() = default;
    String(char const* text);
    explicit String(std::string_view text);

    static String format(char const* format, ...) ZQ_PRINTF_FORMAT(1, 2);
    static String const& sharedInvalid();

    bool isValid() const { return characters_.isValid(); }

    /// True also for an invalid string, which has no text.
    bool isEmpty() const { return view().empty(); }
    int length() const { return static_cast<int>(view().size()); }

    /// Null for an invalid string.
    char const* c_str() const { return isValid() ? printable() : nullptr; }

    /// Never null: the form for log texts.
    char const* printable() const { return view().data(); }
    std::string_view view() const;

    String& append(String const& text, bool* ok = nullptr);
    String& append(char const* text, bool* ok = nullptr);

    /// The first position of `text` from `start` on; negative when there is none.
    int indexOf(std::string_view text, int start = 0) const;

    /// Up to `count` characters from `start` on; a negative count means all the rest.
    String subString(int start, int count = -1) const;

    /// The decimal number that the whole text spells; 0, with `ok` cleared, when it is none or does not fit.
    int toInt(bool* ok = nullptr) const;

    /// An invalid string equals nothing.
    bool operator==(String const& other) const { return isValid() && other.isValid() && view() == other.view(); }
    bool operator==(char const* other) const { return isValid() && other != nullptr && view() == other; }
    bool operator!=(String const& other) const { return !(*this == other); }
    bool operator!=(char const* other) const { return !(*this == other); }

private:
    friend class StringConst;

    void assign_(std::string_view head, std::string_view tail);

    Array<char> characters_;   ///< zero-terminated, or empty while the text is `lasting_`
    char const* lasting_ = ""; ///< text that outlives every copy of the string
};

/// A string over text that lasts, such as a literal. It never allocates, so it cannot fail.
class StringConst : public String
{
public:
    explicit StringConst(char const* lasting);
};

inline String operator+(String left, String const& right)
{
    return left.append(right);
}

inline String operator+(String left, char const* right)
{
    return left.append(right);
}

} // namespace velora::common
