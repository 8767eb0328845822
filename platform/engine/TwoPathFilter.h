#pragma once

#include "platform/engine/EchoPathFilter.h"

namespace velora::engine {

/// Subtracts the echo with a settled path, which a quick one feeds.
///
/// A path that learns fast learns each new note of a prompt at once, and the user's voice with it; one that learns
/// slowly keeps the user out, and lags behind the music. So both learn, and the settled one, whose error is handed
/// out, takes the quick one's weights where they plainly remove more echo. Until it does, what the quick one removes
/// beyond it, bin by bin, is echo that it has learned and the settled one has not.
class TwoPathFilter
{
public:
    /// False when there is no memory.
    [[nodiscard]] bool init(sSettings const& settings);

    /// One frame, without delay. A frame that `learns` nothing still has its echo subtracted.
    void process(short const* microphone, short const* const* references, short* out, bool learns);

    /// Drops the past reference audio and keeps the paths.
    void forgetAudio();

    /// The path whose error is handed out.
    EchoPathFilter const& settled() const { return settled_; }

    /// For each of the settled path's bins, the share of its last error that is echo: what follows the echo that it
    /// removed, where its weights are wrong, or what the quick path removes beyond it, a note that it has not learned
    /// yet.
    float const* wrongEcho() const { return wrongEcho_.data(); }

private:
    void findWrongEcho_();

    EchoPathFilter settled_;
    EchoPathFilter quick_;
    Buffer<short> quickError_; ///< scratch
    Buffer<float> wrongEcho_;

    float levelRate_ = 0;
    float settledLevel_ = 0; ///< of each path's error, smoothed over time
    float quickLevel_ = 0;
};

} // namespace velora::engine
