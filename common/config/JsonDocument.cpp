#include "common/config/JsonDocument.h"

#include <cjson/cJSON.h>

#include <cerrno>

namespace velora::common {
namespace {

bool continuesCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

sTextPosition positionAfter(std::string_view text)
{
    sTextPosition position{1, 1};
    for (char const byte : text) {
        if (byte == '\n')
            position = {position.line + 1, 1};
        else if (!continuesCharacter(byte))
            ++position.column;
    }
    return position;
}

} // namespace

void JsonDocument::sDelete::operator()(cJSON* tree) const
{
    cJSON_Delete(tree);
}

ResultCode JsonDocument::parse(String const& text, sTextPosition& error)
{
    if (!text.isValid())
        return RC_OUT_OF_MEMORY;

    // The host may use cJSON too, so we leave its allocator alone and never read its process-wide error pointer. Only
    // errno tells a failed allocation from bad syntax.
    std::string_view const view = text.view();
    char const* stop = view.data();
    errno = 0;
    root_.reset(cJSON_ParseWithLengthOpts(text.c_str(), view.size() + 1, &stop, /*require_null_terminated=*/1));
    if (root_)
        return RC_OK;
    if (errno == ENOMEM)
        return RC_OUT_OF_MEMORY;

    error = positionAfter({view.data(), static_cast<std::size_t>(stop - view.data())});
    return RC_ERROR;
}

} // namespace velora::common
