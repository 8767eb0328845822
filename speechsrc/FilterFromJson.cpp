/*
 * Turns the first entry of a JSON "filter" array into a filter file with one SINC record. The text
 * is loaded and parsed, the entry is checked against the requested name and its own L and Nz, and
 * then header, SINC header and coefficients are written in the order the reader expects. A missing
 * key or wrong type needs no separate handling, because the cJSON getters accept null and pass it
 * on.
 */
#include "speechsrc/FilterFile.h"
#include "speechsrc/FilterRecords.h"

#include <cJSON.h>

using namespace velora::speechsrc;

namespace {

// False for a missing key or a value that is not a string. The comparison is exact, unlike the
// prefix match when a filter file is read.
bool hasText(cJSON const* object, char const* key, char const* expected)
{
    char const* const text = cJSON_GetStringValue(cJSON_GetObjectItem(object, key));
    return text != nullptr && Vantrel_PAL_strcmp(text, expected) == 0;
}

/// 0 when there is none.
int integerOf(cJSON const* object, char const* key)
{
    cJSON const* const item = cJSON_GetObjectItem(object, key);
    return cJSON_IsNumber(item) != 0 ? item->valueint : 0;
}

eSrcFilterResult convertDefinition(cJSON const* definition, char const* name, char const* filterPath)
{
    SrcSincHeader const sinc{integerOf(definition, "L"), integerOf(definition, "Nz")};
    cJSON const* const coefficients = cJSON_GetObjectItem(definition, "coefficients");
    if (!hasText(definition, "name", name) || !hasText(definition, "type", "sinc") || sinc.L == 0 || sinc.Nz == 0 ||
        coefficients == nullptr)
        return SRC_FILTER_ERROR;

    int const count = cJSON_IsArray(coefficients) != 0 ? cJSON_GetArraySize(coefficients) : 0;
    // This just explains a mismatch on the console; `describes` does the refusing. L = 32 and Nz =
    // 10 need 320 coefficients. It also refuses a negative L whose product happens to match.
    if (long long const expected = static_cast<long long>(sinc.L) * sinc.Nz; count != expected)
        Vantrel_PAL_printf("error: coefficient array size \"%i\" does not match L*Nz \"%lli\"\n", count, expected);
    if (!describes(sinc, count))
        return SRC_FILTER_ERROR;

    SrcFilter header{"", SRC_FILTER_SINC, SRC_COEFFICIENTS_16BIT, count, {}, ""};
    // The copy leaves the last byte of the zeroed name alone, so the name stays terminated.
    Vantrel_PAL_strncpy(header.name, name, sizeof header.name - 1);

    // Opening for writing empties an existing file, so this waits until the definition has passed.
    FilterFileWriter file(filterPath);
    file.write(header);
    file.write(sinc);
    // Follows the links directly, as cJSON_GetArrayItem would walk the list from its start for
    // each index.
    for (cJSON const* item = coefficients->child; item != nullptr; item = item->next)
        file.write(static_cast<std::int16_t>(item->valueint));
    return file.close();
}

} // namespace

eSrcFilterResult srcCreateFilterFileFromJson(char const* name, char const* jsonPath, char const* filterPath)
{
    sFileContents text;
    if (isEmpty(name) || Vantrel_PAL_strlen(name) >= kSrcFilterNameSize || text.read(jsonPath) != SRC_FILTER_OK)
        return SRC_FILTER_ERROR;

    // The length is passed along because the loaded bytes have no terminator.
    std::unique_ptr<cJSON, void (*)(cJSON*)> const root(cJSON_ParseWithLength(text.bytes.get(), text.length),
                                                        cJSON_Delete);
    if (!root) {
        Vantrel_PAL_printf("JSON parsing error\n");
        return SRC_FILTER_ERROR;
    }
    return convertDefinition(cJSON_GetArrayItem(cJSON_GetObjectItem(root.get(), "filter"), 0), name, filterPath);
}
