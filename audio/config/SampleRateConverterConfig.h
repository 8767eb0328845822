/*
 * Maps the keys of a rate converter to fields through a table that the inherited parse() walks
 * after the base has read its own keys. The nested audio_format object takes a longer path:
 * ValueReader has the builder make it, and this object then owns the result.
 */
#pragma once

#include "audio/config/AudioFormatConfig.h"
#include "audio/config/ISampleRateConverterConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class SampleRateConverterConfig final
    : public config::ModuleTypeConfig<SampleRateConverterConfig, ISampleRateConverterConfig>
{
public:
    static constexpr char const* kType = "SampleRateConverter";

    static constexpr auto keys()
    {
        using Self = SampleRateConverterConfig;
        return std::array{
            key<&Self::ringBufferSize_>("ring_buffer_size"),     key<&Self::filterScope_>("filter_scope").required(),
            key<&Self::filterFile_>("filter_file").fileName(),   key<&Self::filterName_>("filter_name"),
            key<&Self::audioFormat_>("audio_format").required(),
        };
    }

    int getRingBufferSize() const override { return ringBufferSize_; }
    SRCFilterScope getFilterScope() const override { return filterScope_; }
    bool getFilterFile(String& path) const override { return config::copyIfGiven(filterFile_, path); }
    bool getFilterName(String& name) const override { return config::copyIfGiven(filterName_, name); }
    // A successful parse() guarantees a format, because the key is required and the reader refuses
    // a null result. The pointer is valid only as long as this object.
    IAudioFormatConfig* getAudioFormat() const override { return audioFormat_.get(); }

    ZQ_TOP_LEVEL_CONFIG(SampleRateConverterConfig)
    ZQ_BUILDS(AudioFormatConfig)

private:
    int ringBufferSize_ = 50;
    // Does not outlast a successful parse(), since filter_scope is required.
    SRCFilterScope filterScope_ = SRC_FILTER_SCOPE_RECOGNITION;
    std::optional<String> filterFile_;
    std::optional<String> filterName_;
    std::unique_ptr<IAudioFormatConfig> audioFormat_;
};

} // namespace velora::audio
