/*
 * Describes an output that writes to a file, by its audio format and the name of the file.
 */
#pragma once

#include "audio/config/EndpointConfig.h"
#include "audio/config/IAudioOutputToFileConfig.h"

namespace velora::audio {

class AudioOutputToFileConfig final : public config::OutputConfig<AudioOutputToFileConfig, IAudioOutputToFileConfig>
{
public:
    static constexpr char const* kType = "AudioOutputToFile";

    static constexpr auto keys()
    {
        using Self = AudioOutputToFileConfig;
        return std::array{
            key<&Self::audioFormat_>("audio_format").required(),
            key<&Self::audioFile_>("audio_file").fileName().required(),
        };
    }

    String getAudioFile() const override { return audioFile_; }

    ZQ_TOP_LEVEL_CONFIG(AudioOutputToFileConfig)

private:
    // A plain String is enough, since the key is required; the optional file list of the input
    // needs `std::optional` and a bool from its getter.
    String audioFile_;
};

} // namespace velora::audio
