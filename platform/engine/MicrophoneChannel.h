#pragma once

#include "platform/engine/EchoPathFilter.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

namespace velora::engine {

/// Cleans one microphone in three stages:
/// 1. `EchoPathFilter` takes out the bulk of the echo. It is there for double talk, in which SpeexDSP's canceller
///    learns too slowly.
/// 2. SpeexDSP's echo canceller follows quick changes of the room and estimates how much echo is left.
/// 3. SpeexDSP's preprocessor suppresses that rest and the noise. Its overlapping windows delay by one frame.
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
    struct sDestroy
    {
        void operator()(SpeexEchoState* state) const { speex_echo_state_destroy(state); }
        void operator()(SpeexPreprocessState* state) const { speex_preprocess_state_destroy(state); }
    };

    bool initEchoStages_();
    void setPreprocessor_(int request, spx_int32_t value);

    sSettings settings_{};
    EchoPathFilter pathFilter_;
    std::unique_ptr<SpeexEchoState, sDestroy> canceller_; ///< null without reference channels
    std::unique_ptr<SpeexPreprocessState, sDestroy> preprocessor_;
    Buffer<short> frame_;
    Buffer<short> interleavedReferences_;
};

} // namespace velora::engine
