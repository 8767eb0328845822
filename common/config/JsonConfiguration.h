#pragma once

#include "common/config/IApplicationCallback.h"
#include "common/config/IConfiguration.h"
#include "common/config/JsonDocument.h"

namespace velora::common {

/// A configuration of the form `{"audio_scenario": [...], "module_config": [...]}`:
///
///     JsonConfiguration const configuration = JsonConfiguration::fromFile("audio.json");
///     manager->configure(&configuration);
///
/// One that cannot be read logs why, and has no pool. Only the syntax is checked here; the values are checked by the
/// component that is configured. Copies share the pool. A `callback` must outlive that component.
class JsonConfiguration final : public IConfiguration
{
public:
    /// Relative file names in the configuration start from the folder of `path`.
    static JsonConfiguration fromFile(String const& path, IApplicationCallback* callback = nullptr);

    /// Relative file names in the configuration start from `directory`.
    static JsonConfiguration fromText(String const& text, String const& directory = StringConst("."),
                                      IApplicationCallback* callback = nullptr);

    bool isValid() const { return static_cast<bool>(pool_); }

    /// Why it is not valid, such as "syntax error at line 3, column 14"; empty when it is.
    String const& getError() const { return error_; }

    /// Line and column of a syntax error, and 0 for both when there is none.
    sTextPosition getErrorPosition() const { return errorPosition_; }

    SharedPtr<IConfigPool> getConfigPool() const override { return pool_; }

private:
    JsonConfiguration() = default;

    void load_(String const& text, String const& directory, IApplicationCallback* callback);

    SharedPtr<IConfigPool> pool_;
    String error_;
    sTextPosition errorPosition_;
};

} // namespace velora::common
