#include "common/config/JsonText.h"

#include <algorithm>
#include <cctype>

namespace velora::common {
namespace {

/// cJSON reads the four characters after `\u` as a code point, and takes any that are not four hex digits for 0.
bool escapesNul(std::string_view digits)
{
    bool allZero = true;
    for (char const digit : digits) {
        if (std::isxdigit(static_cast<unsigned char>(digit)) == 0)
            return true;
        allZero = allZero && digit == '0';
    }
    return allZero;
}

} // namespace

int JsonText::skipLiteral_()
{
    // The literal ends where cJSON ends it: at the first quote that no backslash escapes.
    std::size_t const first = offset_ + 1;
    std::size_t end = first;
    while (end < text_.size() && text_[end] != '"')
        end += text_[end] == '\\' ? 2 : 1;
    end = std::min(end, text_.size());

    // Then its escapes count as cJSON decodes them.
    int nuls = 0;
    for (std::size_t at = first; at < end;) {
        if (text_[at] != '\\') {
            nuls += text_[at] == '\0' ? 1 : 0;
            ++at;
        } else if (at + 1 < end && text_[at + 1] == 'u') {
            nuls += escapesNul(text_.substr(at + 2, std::min<std::size_t>(4, end - std::min(end, at + 2)))) ? 1 : 0;
            at += 6;
        } else {
            at += 2;
        }
    }
    offset_ = end + 1;
    return nuls;
}

int JsonText::nextLiteralNuls()
{
    offset_ = text_.find('"', offset_);
    return offset_ == std::string_view::npos ? -1 : skipLiteral_();
}

bool JsonText::holdsNuls() const
{
    JsonText scan(text_);
    for (int nuls = scan.nextLiteralNuls(); nuls >= 0; nuls = scan.nextLiteralNuls()) {
        if (nuls > 0)
            return true;
    }
    return false;
}

int JsonText::depthAt(std::size_t offset) const
{
    JsonText scan(text_.substr(0, offset));
    int depth = 0;
    while (scan.offset_ < scan.text_.size()) {
        switch (scan.text_[scan.offset_]) {
        case '"':
            scan.skipLiteral_();
            continue;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
        ++scan.offset_;
    }
    return depth;
}

} // namespace velora::common
