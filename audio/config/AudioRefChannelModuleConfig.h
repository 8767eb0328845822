/*
 * Holds the settings of a reference channel module. The names of its sinks and sources must be
 * configured, while the shift and the two packet counts have defaults.
 */
#pragma once

#include "audio/config/IAudioRefChannelModuleConfig.h"
#include "audio/config/ModuleTypeConfig.h"

namespace velora::audio {

class AudioRefChannelModuleConfig final
    : public config::ModuleTypeConfig<AudioRefChannelModuleConfig, IAudioRefChannelModuleConfig>
{
public:
    static constexpr char const* kType = "AudioRefChannelModule";

    static constexpr auto keys()
    {
        using Self = AudioRefChannelModuleConfig;
        // The shift has no limit in this table, so it may be negative; each packet count must be
        // at least 1.
        return std::array{
            key<&Self::sinkNames_>("sink_names").required(),
            key<&Self::sourceNames_>("source_names").required(),
            key<&Self::referenceShift_>("reference_shift"),
            key<&Self::numPktToWait_>("num_pkt_to_wait").atLeast(1),
            key<&Self::numPktToAbort_>("num_pkt_to_abort").atLeast(1),
        };
    }

    Array<String> getSinkNames() const override { return sinkNames_; }
    Array<String> getSourceNames() const override { return sourceNames_; }
    int getReferenceShift() const override { return referenceShift_; }
    int getNumPktToWait() const override { return numPktToWait_; }
    int getNumPktToAbort() const override { return numPktToAbort_; }

    ZQ_TOP_LEVEL_CONFIG(AudioRefChannelModuleConfig)

private:
    Array<String> sinkNames_;
    Array<String> sourceNames_;
    int referenceShift_ = 0;
    // A plain int does not record where its value came from: a configured "num_pkt_to_wait" of 6
    // looks the same to the getter's caller as a missing key.
    int numPktToWait_ = 6;
    int numPktToAbort_ = 4;
};

} // namespace velora::audio
