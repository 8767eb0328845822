#pragma once

#include "audio/config/BuildOperation.h"
#include "common/config/ITopLevelConfig.h"

namespace velora::audio {

/// One "audio_scenario" object.
class IAudioScenarioConfig : public common::ITopLevelConfig
{
public:
    class IBuilder
    {
    public:
        virtual BuildOperation<IAudioScenarioConfig> buildIAudioScenarioConfig = 0;

    protected:
        ~IBuilder() = default;
    };

    virtual String getName() const = 0;

    /// The texts of each path, as written. The manager checks their number and form.
    virtual Array<Array<String>> getAudiopaths() const = 0;
};

} // namespace velora::audio
