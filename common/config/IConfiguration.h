#pragma once

#include "common/config/IConfigPool.h"

namespace velora::common {

/// What a host hands to the components that it configures. `JsonConfiguration` makes one from a file or a text.
class IConfiguration
{
public:
    /// The same pool at each call, and empty when the configuration could not be read. It may outlive this object.
    virtual SharedPtr<IConfigPool> getConfigPool() const = 0;

    virtual ~IConfiguration() = default;
};

} // namespace velora::common
