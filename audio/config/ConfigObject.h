// What all configuration classes share: parsing, building and cloning. A class adds its key table and its getters.
#pragma once

#include "audio/config/KeyTable.h"
#include "common/MakeUnique.h"
#include "common/config/ITopLevelConfig.h"

/// Implements the builder's operation `buildI<Class>`.
#define ZQ_BUILDS(Class)                                                                                            \
    ResultCode buildI##Class(common::IApplicationCallback* callback, common::IJSONParsingErrorReporter* reporter,   \
                             common::IJSONParsingContext const* context, common::JsonHandle json, I##Class*& built) \
        const override                                                                                              \
    {                                                                                                               \
        return config::build<Class>({callback, reporter, context, json}, built);                                    \
    }

/// The same for a top-level class's own kind, which is what its `clone` builds.
#define ZQ_TOP_LEVEL_CONFIG(Class)                    \
    ZQ_BUILDS(Class)                                  \
    static constexpr char const* kClassName = #Class; \
    static constexpr auto kBuildOwnKind = &I##Class::IBuilder::buildI##Class;

namespace velora::audio::config {

/// Hands out a new `Config` only when all of it could be read.
template <class Config, class Interface>
ResultCode build(sNode const& node, Interface*& built)
{
    if (!node.json.isValid())
        return node.fail(kInvalidJsonInput);
    std::unique_ptr<Config> config = common::makeUnique<Config>();
    if (!config)
        return node.fail(kOutOfMemory);

    ResultCode const result = config->readFromJSON(node.callback, config.get(), node.reporter, node.context, node.json);
    if (result == RC_OK)
        built = config.release();
    return result;
}

/// The getter of a key without a default.
template <class T>
bool copyIfGiven(std::optional<T> const& field, T& value)
{
    if (field)
        value = *field;
    return field.has_value();
}

/// Collects what is wrong with one top-level object.
class CloneReporter final : public common::IJSONParsingErrorReporter
{
public:
    void reportError(common::IJSONParsingContext const* context, int code, char const* detail,
                     char const* message) override;

    /// Logs the reports. Gives `RC_OUT_OF_MEMORY` in place of `result` when the object is not to blame.
    ResultCode fail(char const* className, ResultCode result) const;

private:
    common::SimpleJSONParsingErrorReporter reports_;
    bool outOfMemory_ = false;
};

/// The base of `Self`, which implements `Interface` and declares its keys in `static constexpr auto keys()`.
template <class Self, class Interface>
class ConfigObject : public Interface, public Interface::IBuilder
{
public:
    using Builder = typename Interface::IBuilder;

    virtual void destroy() { delete this; }

    /// Fills a new object, once. `builder` makes the nested objects; it and `context` must not be null.
    ResultCode readFromJSON(common::IApplicationCallback* callback, Builder const* builder,
                            common::IJSONParsingErrorReporter* reporter, common::IJSONParsingContext const* context,
                            common::JsonHandle const& json)
    {
        return self_().parse(*builder, {callback, reporter, context, json});
    }

    /// A class whose keys are not all in its own table hides this one.
    ResultCode parse(Builder const& builder, sNode const& object)
    {
        return readKeys(self_(), builder, object, [](std::string_view /*key*/) { return false; });
    }

protected:
    /// Starts a row of the key table.
    template <auto Field>
    static constexpr sKey<Self, Builder> key(char const* name)
    {
        return {name, &readField_<Field>, {}};
    }

    Self& self_() { return static_cast<Self&>(*this); }

private:
    template <auto Field>
    static ResultCode readField_(Self& config, ValueReader<Builder> const& reader, sNode const& node)
    {
        return reader.read(node, config.*Field);
    }
};

/// The base of the classes that can be a pool's prototype.
template <class Self, class Interface>
class TopLevelConfig : public ConfigObject<Self, Interface>
{
public:
    ResultCode clone(common::JsonHandle const& json, common::IConfigPath const& configPath,
                     SharedPtr<common::ITopLevelConfig>& config) const override
    {
        CloneReporter reporter;
        common::JSONParsingContext root(common::StringConst(common::JSONParsingContext::kRootKey), nullptr);
        root.setConfigPath(&configPath);

        typename Interface::IBuilder const& builder = *this;
        Interface* built = nullptr;
        ResultCode result = (builder.*Self::kBuildOwnKind)(callback_, &reporter, &root, json, built);
        if (SharedPtr<common::ITopLevelConfig> const shared(built); shared) {
            config = shared;
            return RC_OK;
        }
        if (result == RC_OK)
            result = sNode{callback_, &reporter, &root, json}.fail(kOutOfMemory);
        return reporter.fail(Self::kClassName, result);
    }

    void setApplicationCallback(common::IApplicationCallback* callback) override { callback_ = callback; }

private:
    common::IApplicationCallback* callback_ = nullptr;
};

} // namespace velora::audio::config
