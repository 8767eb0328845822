/*
 * Ties the JSON keys of this module type to fields, so that the inherited parse() can fill the
 * object once the base has read its own keys from the same JSON object. The getters then hand out
 * what was stored.
 */
#pragma once

#include "audio/config/IPromptSyncedInputModuleConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class PromptSyncedInputModuleConfig final
    : public config::ModuleTypeConfig<PromptSyncedInputModuleConfig, IPromptSyncedInputModuleConfig>
{
public:
    static constexpr char const* kType = "PromptSyncedInputModule";

    static constexpr auto keys()
    {
        using Self = PromptSyncedInputModuleConfig;
        // A missing required key is reported in table order, sink_names first. Either list may
        // also be a single value: "sink_names": "a" gives a list of one.
        return std::array{
            key<&Self::sinkNames_>("sink_names").required(),
            key<&Self::sourceNames_>("source_names").required(),
            key<&Self::inputDelay_>("input_delay"),
            key<&Self::bufferLengthMs_>("buffer_length_ms"),
        };
    }

    Array<String> getSinkNames() const override { return sinkNames_; }
    Array<String> getSourceNames() const override { return sourceNames_; }
    int getInputDelay() const override { return inputDelay_; }
    bool getBufferLengthMs(int& value) const override { return config::copyIfGiven(bufferLengthMs_, value); }

    ZQ_TOP_LEVEL_CONFIG(PromptSyncedInputModuleConfig)

private:
    Array<String> sinkNames_;
    Array<String> sourceNames_;
    int inputDelay_ = 0;
    std::optional<int> bufferLengthMs_;
};

} // namespace velora::audio
