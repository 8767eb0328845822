#pragma once

#include "common/config/IConfigPath.h"

#include <optional>

namespace velora::common {

/// Where in a configuration a parser stands.
class IJSONParsingContext
{
public:
    virtual ~IJSONParsingContext() = default;

    /// Such as "module_config[2].audio_format.sample_rate".
    virtual String getPath() const = 0;

    /// The one that was set on the root, or null.
    virtual IConfigPath const* getConfigPath() const = 0;
};

/// One step from a parent context, which must outlive it. The path is put together only when someone asks for it.
class JSONParsingContext final : public IJSONParsingContext
{
public:
    /// The key of a root that stands for the object being parsed, wherever that is.
    static constexpr char const* kRootKey = ".";

    JSONParsingContext(String const& key, IJSONParsingContext const* parent) : key_(key), parent_(parent) {}
    JSONParsingContext(int index, IJSONParsingContext const* parent) : index_(index), parent_(parent) {}

    void setConfigPath(IConfigPath const* configPath) { configPath_ = configPath; }

    String getPath() const override;
    IConfigPath const* getConfigPath() const override;

private:
    String key_;
    std::optional<int> index_;
    IJSONParsingContext const* parent_;
    IConfigPath const* configPath_ = nullptr;
};

} // namespace velora::common
