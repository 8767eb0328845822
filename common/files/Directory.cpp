#include "common/files/Directory.h"

#include "platform/core/Files.h"

#include <array>

namespace velora::common {

bool Directory::exists(String const& path)
{
    return Vantrel_PAL_IsDirectory(path.c_str());
}

String Directory::getCurrent()
{
    std::array<char, 4096> path{};
    if (Vantrel_PAL_GetWorkingDirectory(path.data(), path.size()) != 0)
        return String::sharedInvalid();
    return {path.data()};
}

} // namespace velora::common
