#pragma once

#include "common/config/JsonHandle.h"
#include "common/text/String.h"

#include <memory>

namespace velora::common {

/// A place in a text. Both count from 1, columns in UTF-8 characters; 0 means "nowhere".
struct sTextPosition
{
    int line = 0;
    int column = 0;
};

/// Owns the tree of one JSON text. Any number of threads may read it.
class JsonDocument
{
public:
    enum class eParseResult
    {
        PARSED,
        SYNTAX_ERROR,
        /// Valid so far, but nested deeper than `kMaxDepth`.
        TOO_DEEP,
        /// No memory, or an invalid text.
        OUT_OF_MEMORY,
    };

    /// How deeply arrays and objects may nest.
    static int const kMaxDepth;

    /// Where the text stops being acceptable goes to `error`. A string or key that holds a NUL character is no
    /// failure here: it reaches the readers of the tree as something that they refuse, see JsonDocument.cpp.
    eParseResult parse(String const& text, sTextPosition& error);

    /// Invalid until a text has been parsed.
    JsonHandle root() const { return JsonHandle(root_.get()); }

private:
    struct sDelete
    {
        void operator()(cJSON* tree) const;
    };

    std::unique_ptr<cJSON, sDelete> root_;
};

} // namespace velora::common
