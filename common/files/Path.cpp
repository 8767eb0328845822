#include "common/files/Path.h"

namespace velora::common {
namespace {

constexpr char kSeparator = '/';

/// Takes the first step off the path; it is empty between two separators.
std::string_view takeStep(std::string_view& path)
{
    std::string_view const step(path.data(), std::min(path.find(kSeparator), path.size()));
    path.remove_prefix(std::min(step.size() + 1, path.size()));
    return step;
}

} // namespace

bool Path::isAbsolutePath(String const& path)
{
    return !path.isEmpty() && path.view().front() == kSeparator;
}

ResultCode Path::getFullFilePath(String const& directory, String const& file, String& fullPath)
{
    if (!directory.isValid() || file.isEmpty())
        return RC_ERROR;
    if (directory.isEmpty() || isAbsolutePath(file))
        fullPath = file;
    else
        fullPath = directory + (directory.view().back() == kSeparator ? "" : "/") + file;
    return fullPath.isValid() ? RC_OK : RC_OUT_OF_MEMORY;
}

String Path::getCanonicPath(String const& path)
{
    if (path.isEmpty())
        return path;

    bool const absolute = isAbsolutePath(path);
    Array<std::string_view> steps;
    for (std::string_view rest = path.view(); !rest.empty();) {
        std::string_view const step = takeStep(rest);
        if (step == ".." && steps.count() > 0 && steps[steps.count() - 1] != "..")
            steps.popLast();
        else if (!step.empty() && step != "." && !(step == ".." && absolute))
            steps.append(step);
    }
    if (!steps.isValid())
        return String::sharedInvalid();
    if (steps.isEmpty())
        return StringConst(absolute ? "/" : ".");

    String canonic;
    for (int index = 0; index < steps.count(); ++index)
        canonic.append(absolute || index > 0 ? "/" : "").append(String(steps[index]));
    return canonic;
}

String Path::getDirectory(String const& path)
{
    std::size_t const separator = path.view().rfind(kSeparator);
    if (separator == std::string_view::npos)
        return path.isValid() ? StringConst(".") : path;
    return path.subString(0, std::max(static_cast<int>(separator), 1));
}

} // namespace velora::common
