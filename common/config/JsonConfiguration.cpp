/*
 * Turns a file or a text into a configuration pool, or into an error text that says why there is
 * none. Both factories end in `load_`, which sets either the pool or the error, and they log the
 * failure themselves. A file that cannot be read never gets that far.
 */
#include "common/config/JsonConfiguration.h"

#include "common/config/ConfigPool.h"
#include "common/files/Directory.h"
#include "common/files/File.h"
#include "common/files/Path.h"
#include "common/logging/Log.h"
#include "common/logging/LogModule.h"

namespace velora::common {
namespace {

constexpr char const* kLogModule = "velora.common.JsonConfiguration";
constexpr char const* kOutOfMemory = "out of memory";

ResultCode readText(String const& path, String& text)
{
    File file;
    Array<signed char> bytes;
    ResultCode result = file.open(path, "rb");
    if (result == RC_OK)
        result = file.readAllData(bytes);
    // Passes the length along, so the text does not depend on a terminating NUL, which the file's
    // bytes need not have. `text` is left alone on failure.
    if (result == RC_OK)
        text = String({reinterpret_cast<char const*>(bytes.data()), static_cast<std::size_t>(bytes.count())});
    return result;
}

/// Pins a relative folder down, so that names resolve alike after the host has changed its working directory.
String makeAbsolute(String const& directory)
{
    // An invalid folder is handed back as it is, and `load_` reports it.
    if (!directory.isValid() || Path::isAbsolutePath(directory))
        return directory;
    String current = Directory::getCurrent();
    if (directory.isEmpty() || directory == ".")
        return current;
    String absolute;
    return Path::getFullFilePath(current, directory, absolute) == RC_OK ? absolute : String::sharedInvalid();
}

String describeSyntaxError(JsonDocument::eParseResult result, sTextPosition position)
{
    String const text = result == JsonDocument::eParseResult::TOO_DEEP
                            ? String::format("nested deeper than %i levels at line %i, column %i",
                                             JsonDocument::kMaxDepth, position.line, position.column)
                            : String::format("syntax error at line %i, column %i", position.line, position.column);
    // With no memory for the position the message falls back to a constant, so that the error is
    // never an invalid string.
    return text.isValid() ? text : StringConst("syntax error");
}

} // namespace

JsonConfiguration JsonConfiguration::fromFile(String const& path, IApplicationCallback* callback)
{
    JsonConfiguration configuration;
    String text;
    if (ResultCode const rc = readText(path, text); rc == RC_OK)
        configuration.load_(text, Path::getDirectory(path), callback);
    else
        configuration.error_ = StringConst(rc == RC_OUT_OF_MEMORY ? kOutOfMemory : "cannot read the file");

    // Covers both a failed read and a failed load, since either leaves the pool empty.
    if (!configuration.isValid())
        LOG_ERROR(logging::LogModule(kLogModule), "fromFile(): \"%s\": %s.", path.printable(),
                  configuration.error_.printable());
    return configuration;
}

JsonConfiguration JsonConfiguration::fromText(String const& text, String const& directory,
                                              IApplicationCallback* callback)
{
    JsonConfiguration configuration;
    configuration.load_(text, directory, callback);
    if (!configuration.isValid())
        LOG_ERROR(logging::LogModule(kLogModule), "fromText(): %s.", configuration.error_.printable());
    return configuration;
}

// The checks form one chain and only the last branch creates the pool, so `isValid()` holds only
// when every step succeeded. The folder is worked out first but judged last, so an error in the
// text is reported ahead of a folder problem.
void JsonConfiguration::load_(String const& text, String const& directory, IApplicationCallback* callback)
{
    JsonDocument document;
    String const folder = makeAbsolute(directory);
    // `parse` fills in the position, which the message then repeats as line and column.
    if (auto const result = document.parse(text, errorPosition_); result != JsonDocument::eParseResult::PARSED) {
        error_ = result == JsonDocument::eParseResult::OUT_OF_MEMORY ? StringConst(kOutOfMemory)
                                                                     : describeSyntaxError(result, errorPosition_);
    } else if (!document.root().isObject()) {
        // An array or a bare value is valid JSON, but has no top-level keys under which the pool
        // could look.
        error_ = StringConst("the top level is not a JSON object");
    } else if (!folder.isValid()) {
        error_ = StringConst("cannot determine the configuration's folder");
    } else {
        // The document is moved into the pool, so `document` must not be used after this.
        pool_ = SharedPtr<IConfigPool>(new (std::nothrow) ConfigPool(std::move(document), folder, callback));
        if (!pool_)
            error_ = StringConst(kOutOfMemory);
    }
}

} // namespace velora::common
