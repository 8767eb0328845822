#pragma once

#include "speechsrc/Diagnostics.h"
#include "speechsrc/PerSampleBank.h"
#include "speechsrc/PolyphaseBank.h"
#include "speechsrc/Ringbuffer.h"

#include <optional>

namespace velora::speechsrc {

/// Turns the input in a ring into output at another rate, and keeps the position between calls.
class Resampler
{
public:
    /// The filter must have passed creation's checks, and its table must outlive the resampler.
    Resampler(sSincFilter const& filter, SrcConfig const& config, KernelFunction kernel);
    Resampler(Resampler const&) = delete;
    Resampler& operator=(Resampler const&) = delete;

    eSrcResult init(sLogTarget const& log);
    void restart();

    /// That of the latest output.
    int tapCount() const { return tapCount_; }

    /// How many outputs `storedFrames` of input allow; `process` accepts any count up to it and kSrcMaxFramesPerCall.
    int availableFrames(int storedFrames) const;

    /// The number of input frames it released; empty, with nothing changed, when the ring holds too few.
    std::optional<int> process(Ringbuffer& ring, std::int16_t* output, int frames);

private:
    /// An output's place in the stream.
    struct sPosition
    {
        int anchor; ///< where its cycle starts, counted from the oldest frame in the ring
        int phase;
    };

    eSrcResult createBank_(sLogTarget const& log);
    bool calculateGain_();
    sPosition advanced_(sPosition position, int outputs) const;
    int inputNeededFor_(int frames) const;
    void filterWindows_(std::int16_t* output, int frames);

    sSincFilter const filter_;
    KernelFunction const kernel_;
    int const channels_;
    bool const interleaved_;
    int const paddedTapCount_;
    int const windowFrames_;

    std::optional<PolyphaseBank> polyphase_;
    std::optional<PerSampleBank> perSample_;
    IFilterBank* bank_ = nullptr;
    std::uint16_t gain_ = 0;

    /// An unbroken copy, per channel, of the input that one call works on.
    Block<std::int16_t> windowSamples_;
    std::array<std::int16_t*, kSrcMaxChannels> windows_{};

    sPosition next_{};
    int tapCount_ = 0;
};

} // namespace velora::speechsrc
