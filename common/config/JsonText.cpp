#include "common/config/JsonText.h"

namespace velora::common {

int JsonText::skipLiteral_()
{
    int nuls = 0;
    for (++offset_; offset_ < text_.size() && text_[offset_] != '"'; ++offset_) {
        if (text_[offset_] == '\0') {
            ++nuls;
        } else if (text_[offset_] == '\\') {
            ++offset_;
            if (text_.substr(offset_, 5) == "u0000") {
                ++nuls;
                offset_ += 4;
            }
        }
    }
    ++offset_;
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
