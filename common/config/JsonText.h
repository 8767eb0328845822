#pragma once

#include <cstddef>
#include <string_view>

namespace velora::common {

/// Reads the raw text of a JSON document that cJSON has accepted, or the prefix that it accepted before it stopped.
/// It knows just enough of the syntax to step over string literals, which may hold any bracket or quote.
class JsonText
{
public:
    explicit JsonText(std::string_view text) : text_(text) {}

    /// The NUL characters of the next string literal, escaped or raw; -1 when no literal is left. Literals come in
    /// document order, a member's key before its value, which is the order of a depth-first walk of cJSON's tree.
    int nextLiteralNuls();

    /// True when the text holds a NUL character inside any literal.
    bool holdsNuls() const;

    /// How many arrays and objects are open just before `offset`.
    int depthAt(std::size_t offset) const;

private:
    /// Steps over the literal whose opening quote is at `offset_`, counting its NULs.
    int skipLiteral_();

    std::string_view text_;
    std::size_t offset_ = 0;
};

} // namespace velora::common
