/*
 * Lists the settings of the enhancement module in a key table, from which the inherited parse()
 * fills the fields after the base has read its own keys. A field whose key is absent keeps its
 * initial value.
 */
#pragma once

#include "audio/config/ISpeechSignalEnhancementConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class SpeechSignalEnhancementConfig final
    : public config::ModuleTypeConfig<SpeechSignalEnhancementConfig, ISpeechSignalEnhancementConfig>
{
public:
    static constexpr char const* kType = "SpeechSignalEnhancement";

    static constexpr auto keys()
    {
        using Self = SpeechSignalEnhancementConfig;
        // Only bsd_file has to be given; without it parse() fails, naming the key.
        return std::array{
            key<&Self::bsdFile_>("bsd_file").fileName().required(),
            key<&Self::adaptOnConnect_>("adapt_on_connect"),
            key<&Self::ringBufferSize_>("ring_buffer_size"),
            key<&Self::activateDebugPort_>("activate_debug_port").atLeast(0).atMost(65535),
        };
    }

    String getBsdFile() const override { return bsdFile_; }
    bool getAdaptOnConnect() const override { return adaptOnConnect_; }
    int getRingBufferSize() const override { return ringBufferSize_; }
    bool getActivateDebugPort(int& value) const override { return config::copyIfGiven(activateDebugPort_, value); }

    ZQ_TOP_LEVEL_CONFIG(SpeechSignalEnhancementConfig)

private:
    String bsdFile_;
    bool adaptOnConnect_ = false;
    int ringBufferSize_ = 50;
    // Optional instead of defaulting to 0, because 0 is within the permitted range and could not
    // stand for an absent key.
    std::optional<int> activateDebugPort_;
};

} // namespace velora::audio
