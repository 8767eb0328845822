// The rooms, prompts, noises and users of the barge-in benchmark: a grid that comes out the same on every run.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace velora::bench {

enum class ePrompt
{
    Speech,
    Music,
    Noise
};

/// Noise of the room, on top of the recording's own faint noise.
struct sRoomNoise
{
    char const* name;
    double snrDb; ///< the user's speech level above the noise's; infinite for none
    bool rumble;  ///< all of it below 80 Hz, as of traffic or an engine
};

/// The values of each axis.
inline constexpr std::array kLevels{-20, -12, -6, 0, 6};    ///< the echo path's power gain, dB
inline constexpr std::array kTails{50, 100, 200, 300, 400}; ///< ms in which the tail dies away by 60 dB
inline constexpr std::array kDirect{true, false};           ///< a direct sound ahead of the tail, or none
inline constexpr std::array kPrompts{ePrompt::Speech, ePrompt::Music, ePrompt::Noise};
inline constexpr std::array kRoomNoises{sRoomNoise{"none", 1e9, false}, sRoomNoise{"30dB", 30, false},
                                        sRoomNoise{"20dB", 20, false}, sRoomNoise{"10dB", 10, false},
                                        sRoomNoise{"rumble", 10, true}};
inline constexpr std::array kStarts{0.5, 6.0}; ///< seconds after the prompt's start

/// The sound that reaches the microphone takes this long before the echo begins.
inline constexpr int kEchoDelayMs = 10;

struct sCondition
{
    int level;
    int tail;
    bool direct;
    ePrompt prompt;
    int noise; ///< index into kRoomNoises
    double start;
    bool tune;      ///< in the part that the engine may be tuned on; else in the part that checks it
    bool inDefault; ///< in the default set

    std::string name() const;
    int echoMs() const { return kEchoDelayMs + tail; }
};

char const* promptName(ePrompt prompt);

/// The whole grid in a fixed order, or only its default set.
std::vector<sCondition> grid(bool full);

} // namespace velora::bench
