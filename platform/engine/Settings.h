#pragma once

#include <optional>
#include <string_view>

namespace velora::engine {

/// The content of a "bsd_file".
struct sSettings
{
    int sampleRate;
    int frameShift;
    int micIn;
    int recvIn;
    int refIn;
    int micOut;
    int recvOut;
    int asrMode;
    int echoTailMs;

    /// The whole frames that cover the echo tail.
    int tailFrames() const { return (echoTailMs * sampleRate - 1) / (1000 * frameShift) + 1; }
};

/// Nothing when the JSON text is malformed, or a value is missing or out of range.
std::optional<sSettings> parseSettings(std::string_view text);

} // namespace velora::engine
