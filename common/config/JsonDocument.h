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
    /// RC_ERROR, and the place in `error`, when the text is not one JSON value; RC_OUT_OF_MEMORY for an invalid text.
    ResultCode parse(String const& text, sTextPosition& error);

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
