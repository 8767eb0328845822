// The "module_config" objects of the graphs that are put under faults.
#pragma once

#include "tests/support/ManagerFixture.h"

namespace velora::test {

inline std::string module(std::string const& name, std::string const& type, std::string const& keys)
{
    return R"({"name": ")" + name + R"(", "type": ")" + type + R"(", )" + keys + '}';
}

/// A capture device "mic" on the scripted device "card".
inline std::string captureDevice(std::string const& format, int bufferCount, int bufferTimeMs)
{
    return module("mic", "DefaultAudioInput",
                  R"("device_name": "card", "buffer_count": )" + std::to_string(bufferCount) +
                      R"(, "iw_buffer_time": )" + std::to_string(bufferTimeMs) + ", " + format);
}

/// A playback device "speaker" with two buffers on the scripted device "card".
inline std::string playbackDevice(std::string const& format)
{
    return module("speaker", "DefaultAudioOutput", R"("device_name": "card", "buffer_count": 2, )" + format);
}

/// An output "file" that writes "out.raw".
inline std::string fileOutput(std::string const& format)
{
    return module("file", "AudioOutputToFile", R"("audio_file": "out.raw", )" + format);
}

/// A distributor "split" that gives its sources "master" and "slave" the first channel.
inline std::string distributor(int channels, int bufferLengthMs)
{
    return module("split", "AudioStreamDistributor",
                  R"("master_output": "master", "source_config": [
                         {"name": "master", "input_channel_assignment": "1"},
                         {"name": "slave", "input_channel_assignment": "1"}],
                     "input_channel_count": )" +
                      std::to_string(channels) + R"(, "buffer_length_ms": )" + std::to_string(bufferLengthMs));
}

/// A converter "convert" to `format`.
inline std::string converter(std::string const& format)
{
    return module("convert", "SampleRateConverter",
                  R"("filter_scope": "SRC_FILTER_SCOPE_RECOGNITION", "ring_buffer_size": 3, )" + format);
}

} // namespace velora::test
