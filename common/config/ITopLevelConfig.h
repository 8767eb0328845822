#pragma once

#include "common/ResultCode.h"
#include "common/config/JsonHandle.h"
#include "common/containers/SharedPtr.h"

namespace velora::common {

class IApplicationCallback;
class IConfigPath;

/// A read-only configuration object, which is also the prototype from which others of its kind are made.
class ITopLevelConfig
{
public:
    /// Builds a new object from `json`; a failure leaves `config` alone. May run on several threads at once.
    virtual ResultCode clone(JsonHandle const& json, IConfigPath const& configPath,
                             SharedPtr<ITopLevelConfig>& config) const = 0;

    /// For the objects that `clone` builds; not owned, and may be null.
    virtual void setApplicationCallback(IApplicationCallback* callback) = 0;

    virtual ~ITopLevelConfig() = default;
};

} // namespace velora::common
