#pragma once

#include "common/text/String.h"

namespace velora::common {

/// Where a configuration object comes from.
class IConfigPath
{
public:
    /// `file` as seen from the configuration's folder; invalid when there is no memory.
    virtual String getFullPath(String const& file) const = 0;

    /// The object's place in its document, such as "module_config[2]"; empty when it has none.
    virtual String getObjectPath() const { return {}; }

protected:
    ~IConfigPath() = default;
};

} // namespace velora::common
