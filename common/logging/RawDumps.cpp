#include "common/logging/RawDumps.h"

#include "common/MakeUnique.h"

#include <array>
#include <cctype>

namespace velora::common::logging {

void RawDumps::setFolder(String const& folder)
{
    dumps_.reset();
    folder_ = folder;
}

bool RawDumps::write(ILogModule const& module, void const* data, std::size_t size)
{
    if (folder_.isEmpty())
        return true;

    std::unique_ptr<sDump>& dump = find_(module);
    if (!dump) {
        dump = makeUnique<sDump>();
        if (!dump)
            return false;
        dump->name = module.getName();
        dump->instance = module.getInstance();
        dump->file.open(nextPath_(module), "wb");
    } else if (!dump->file.isValid()) {
        return true;
    }

    bool written = dump->file.write(data, size) == size;
    dump->unflushed += size;
    if (written && dump->unflushed >= blockSize_) {
        dump->unflushed = 0;
        written = dump->file.flush() == RC_OK;
    }
    if (!written)
        dump->file.close();
    return written;
}

bool RawDumps::close(ILogModule const& module)
{
    std::unique_ptr<sDump>& link = find_(module);
    std::unique_ptr<sDump> const dump = std::move(link);
    if (!dump)
        return true;
    link = std::move(dump->next);
    return !dump->file.isValid() || dump->file.close() == RC_OK;
}

std::unique_ptr<RawDumps::sDump>& RawDumps::find_(ILogModule const& module)
{
    std::unique_ptr<sDump>* link = &dumps_;
    while (*link &&
           ((*link)->name.view() != module.getName().view() || (*link)->instance.view() != module.getInstance().view()))
        link = &(*link)->next;
    return *link;
}

String RawDumps::nextPath_(ILogModule const& module)
{
    // Instance names come from the configuration and must not lead out of the folder.
    std::array<char, 200> stem{};
    Vantrel_PAL_snprintf(stem.data(), stem.size(), "%s_%s", module.getName().printable(),
                         module.getInstance().printable());
    for (char& character : stem) {
        if (character != '\0' && character != '.' && std::isalnum(static_cast<unsigned char>(character)) == 0)
            character = '_';
    }
    return String::format("%s/%s_%u.pcm", folder_.printable(), stem.data(), ++dumpCount_);
}

} // namespace velora::common::logging
