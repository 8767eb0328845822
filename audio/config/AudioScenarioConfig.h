/*
 * Holds a scenario: its name and its audio paths, both required. It is no module, so it has no
 * `kType` and no row in the table of module types.
 */
#pragma once

#include "audio/config/ConfigObject.h"
#include "audio/config/IAudioScenarioConfig.h"

namespace velora::audio {

class AudioScenarioConfig final : public config::TopLevelConfig<AudioScenarioConfig, IAudioScenarioConfig>
{
public:
    static constexpr auto keys()
    {
        using Self = AudioScenarioConfig;
        return std::array{
            key<&Self::name_>("name").required(),
            key<&Self::audiopaths_>("audiopaths").required(),
        };
    }

    String getName() const override { return name_; }
    Array<Array<String>> getAudiopaths() const override { return audiopaths_; }

    ZQ_TOP_LEVEL_CONFIG(AudioScenarioConfig)

private:
    String name_;
    // One inner array for each path: [["a", "b"], ["a", "c"]] is two paths of two names.
    Array<Array<String>> audiopaths_;
};

} // namespace velora::audio
