/*
 * Describes an input that plays files: its required audio format and, if given, a root folder, a
 * list of files and a flag. An object whose "type" equals `kType` is built as this class.
 */
#pragma once

#include "audio/config/EndpointConfig.h"
#include "audio/config/IAudioInputFromFileConfig.h"

namespace velora::audio {

class AudioInputFromFileConfig final : public config::InputConfig<AudioInputFromFileConfig, IAudioInputFromFileConfig>
{
public:
    static constexpr char const* kType = "AudioInputFromFile";

    static constexpr auto keys()
    {
        using Self = AudioInputFromFileConfig;
        // `audioFormat_` is not declared below; it is inherited from the input base.
        return std::array{
            key<&Self::audioFormat_>("audio_format").required(),
            key<&Self::rootPath_>("root_path"),
            key<&Self::audioFile_>("audio_file"),
            key<&Self::simulateDevice_>("simulate_device"),
        };
    }

    bool getRootPath(String& path) const override { return config::copyIfGiven(rootPath_, path); }
    bool getAudioFile(Array<String>& list) const override { return config::copyIfGiven(audioFile_, list); }
    bool getSimulateDevice() const override { return simulateDevice_; }

    ZQ_TOP_LEVEL_CONFIG(AudioInputFromFileConfig)

private:
    std::optional<String> rootPath_;
    // Optional, so that a missing list differs from an empty one: the host may supply the files
    // later through `IAudioInputFromFile`.
    std::optional<Array<String>> audioFile_;
    bool simulateDevice_ = false;
};

} // namespace velora::audio
