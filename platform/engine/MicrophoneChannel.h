#pragma once

#include "platform/engine/EchoSuppressor.h"
#include "platform/engine/HighPass.h"
#include "platform/engine/NoiseReducer.h"
#include "platform/engine/TwoPathFilter.h"

namespace velora::engine {

/// Cleans one microphone in four stages:
/// 1. `HighPass` takes out the rumble below a voice.
/// 2. `TwoPathFilter` subtracts the echo, and learns its path also while the user talks.
/// 3. `NoiseReducer` reduces the noise, where the voice needs it. It delays by one frame.
/// 4. `EchoSuppressor` turns down what is left of the echo, with what the filter learned of the frame before.
class MicrophoneChannel
{
public:
    /// False when there is no memory.
    [[nodiscard]] bool init(sSettings const& settings);

    void process(short const* microphone, short const* const* references, short* out);

    /// Drops the audio that is under way and keeps what was learned.
    void forgetAudio();

    /// Of the last frame, in percent.
    int speechProbability() const;

private:
    int frameShift_ = 0;
    bool hasEcho_ = false; ///< false without reference channels
    HighPass highPass_;
    TwoPathFilter pathFilter_;
    EchoSuppressor suppressor_;
    NoiseReducer noiseReducer_;
    Buffer<short> microphone_; ///< the frame behind the high-pass
};

} // namespace velora::engine
