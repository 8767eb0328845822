#pragma once

#include "common/files/File.h"
#include "common/logging/LogModule.h"

#include <memory>

namespace velora::common::logging {

/// The logger's raw audio files: "<module>_<instance>_<number>.pcm". Used under the logger's lock.
class RawDumps
{
public:
    explicit RawDumps(std::size_t blockSize) : blockSize_(blockSize) {}

    /// Closes the dumps that are open.
    void setFolder(String const& folder);

    /// False the first time that a dump loses data; it then stays silent until it is closed.
    bool write(ILogModule const& module, void const* data, std::size_t size);
    bool close(ILogModule const& module);

private:
    struct sDump
    {
        String name;
        String instance;
        File file;
        std::size_t unflushed = 0;
        std::unique_ptr<sDump> next;
    };

    /// The link that holds the module's dump, or the empty one at the end of the list.
    std::unique_ptr<sDump>& find_(ILogModule const& module);
    String nextPath_(ILogModule const& module);

    std::size_t const blockSize_;
    String folder_;
    std::unique_ptr<sDump> dumps_;
    unsigned int dumpCount_ = 0;
};

} // namespace velora::common::logging
