#pragma once

#include "audio/config/AudioModuleConfig.h"

namespace velora::audio::config {

/// The base of the class of one module type, which names that type in `kType`. It holds a whole `Base` object, which
/// reads its keys from the same JSON object first.
template <class Self, class Interface, class Base = AudioModuleConfig>
class ModuleTypeConfig : public TopLevelConfig<Self, Interface>
{
public:
    static bool knowsKey(std::string_view name) { return findKey<Self>(name) || Base::knowsKey(name); }

    /// A class that is the `Base` of other types hides this one.
    static bool isBaseOf(std::string_view /*type*/) { return false; }

    ResultCode parse(typename Interface::IBuilder const& builder, sNode const& object)
    {
        if (ResultCode const rc = base_.parse(builder, object); rc != RC_OK)
            return object.fail("Initializing base type failed", nullptr, rc);

        char const* const type = readType(object);
        if (type == nullptr)
            return RC_ERROR;
        bool const isBase = Self::isBaseOf(type);
        if (!isBase && std::string_view(type) != Self::kType)
            return object.fail("Unexpected sub-type", type);

        // Only the most derived class can tell that a key is unknown.
        return readKeys(this->self_(), builder, object,
                        [isBase](std::string_view name) { return isBase || Base::knowsKey(name); });
    }

    String getName() const override { return base_.getName(); }

    ResultCode buildIAudioModuleConfig(common::IApplicationCallback* callback,
                                       common::IJSONParsingErrorReporter* reporter,
                                       common::IJSONParsingContext const* context, common::JsonHandle json,
                                       IAudioModuleConfig*& built) const override
    {
        return base_.buildIAudioModuleConfig(callback, reporter, context, json, built);
    }

protected:
    Base base_;
};

} // namespace velora::audio::config
