#pragma once

#include "audio/config/ConfigObject.h"
#include "audio/config/IAudioModuleConfig.h"

namespace velora::audio {

/// The "name" that every module has. As a prototype it builds the class that an object's "type" names.
class AudioModuleConfig : public config::TopLevelConfig<AudioModuleConfig, IAudioModuleConfig>
{
public:
    static constexpr char const* kClassName = "AudioModuleConfig";
    static constexpr auto kBuildOwnKind = &IAudioModuleConfig::IBuilder::buildIAudioModuleConfig;

    static constexpr auto keys() { return std::array{key<&AudioModuleConfig::name_>("name").required()}; }

    /// True for the keys that every module's object may hold.
    static bool knowsKey(std::string_view name) { return name == "type" || config::findKey<AudioModuleConfig>(name); }

    /// Every other key is left to the class of the module's type.
    ResultCode parse(Builder const& builder, config::sNode const& object)
    {
        return config::readKeys(*this, builder, object, [](std::string_view /*key*/) { return true; });
    }

    String getName() const override { return name_; }

    ResultCode buildIAudioModuleConfig(common::IApplicationCallback* callback,
                                       common::IJSONParsingErrorReporter* reporter,
                                       common::IJSONParsingContext const* context, common::JsonHandle json,
                                       IAudioModuleConfig*& built) const override;

private:
    String name_;
};

} // namespace velora::audio
