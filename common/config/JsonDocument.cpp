#include "common/config/JsonDocument.h"

#include "common/config/JsonText.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

bool opensLevel(std::string_view text, std::size_t offset)
{
    return offset < text.size() && (text[offset] == '[' || text[offset] == '{');
}

/// cJSON keeps each string as a C string, so a NUL inside one would cut it short: "file\u0000b" would be read as
/// "file" and pass for another name. A string value that holds one becomes a node of a type that no reader accepts,
/// and is refused where it stands. A key that holds one becomes what comes before it and a '?', which no key that we
/// know contains, so the key is refused as unknown, or skipped where any key of its form is. False when there was no
/// memory for such a key.
bool disarmNuls(cJSON* node, JsonText& literals)
{
    if (node->string != nullptr && literals.nextLiteralNuls() > 0) {
        std::size_t const length = std::strlen(node->string);
        auto* const key = static_cast<char*>(cJSON_malloc(length + 2));
        if (key == nullptr)
            return false;
        std::memcpy(key, node->string, length);
        key[length] = '?';
        key[length + 1] = '\0';
        cJSON_free(std::exchange(node->string, key));
    }
    if (cJSON_IsString(node) && literals.nextLiteralNuls() > 0)
        node->type = cJSON_Raw;
    for (cJSON* child = node->child; child != nullptr; child = child->next) {
        if (!disarmNuls(child, literals))
            return false;
    }
    return true;
}

} // namespace

int const JsonDocument::kMaxDepth = CJSON_NESTING_LIMIT;

void JsonDocument::sDelete::operator()(cJSON* tree) const
{
    cJSON_Delete(tree);
}

JsonDocument::eParseResult JsonDocument::parse(String const& text, sTextPosition& error)
{
    if (!text.isValid())
        return eParseResult::OUT_OF_MEMORY;

    // The host may use cJSON too, so we leave its allocator alone and never read its process-wide error pointer. Only
    // errno tells a failed allocation from bad syntax.
    std::string_view const view = text.view();
    char const* stop = view.data();
    errno = 0;
    root_.reset(cJSON_ParseWithLengthOpts(text.c_str(), view.size() + 1, &stop, /*require_null_terminated=*/1));
    if (root_) {
        if (JsonText literals(view); literals.holdsNuls() && !disarmNuls(root_.get(), literals)) {
            root_.reset();
            return eParseResult::OUT_OF_MEMORY;
        }
        return eParseResult::PARSED;
    }
    if (errno == ENOMEM)
        return eParseResult::OUT_OF_MEMORY;

    auto const offset = static_cast<std::size_t>(stop - view.data());
    error = positionAfter(view.substr(0, offset));
    bool const tooDeep = opensLevel(view, offset) && JsonText(view).depthAt(offset) >= kMaxDepth;
    return tooDeep ? eParseResult::TOO_DEEP : eParseResult::SYNTAX_ERROR;
}

} // namespace velora::common
