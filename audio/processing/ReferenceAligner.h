#pragma once

#include "audio/api/Common.h"
#include "common/containers/Queue.h"
#include "common/logging/LogModule.h"

#include <cstdint>
#include <optional>

namespace velora::audio {

/// Works out where in the microphone's stream each prompt was heard, and renders the matching reference. It has no
/// lock and no clock, and calls nobody.
///
/// A package is never seen before its last sample has passed, but it may be seen any time later. So each sighting
/// bounds the start of its stream, and the earliest bound is the best estimate. The microphone has to be held back
/// while the sightings of a new prompt are gathered. Every prompt is estimated afresh, so clock drift does not add up.
class ReferenceAligner
{
public:
    /// In units of 10 µs.
    using Time = std::int64_t;

    static constexpr int kSampleRate = 22050;

    struct sSettings
    {
        int referenceShift = 0;  ///< in milliseconds
        int packagesToWait = 6;  ///< played packages that an estimate wants
        int packagesToAbort = 4; ///< microphone chunks for which an aborted prompt runs on
    };

    explicit ReferenceAligner(common::logging::ILogModule const& log) : log_(log) {}

    void configure(sSettings const& settings) { settings_ = settings; }
    void setMicrophoneChunkLength(int samples) { microphoneChunkLength_ = samples; }

    /// Forgets all prompts and releases their samples. The reference is silent until the next package.
    void reset();

    /// The player has fetched a package, and has `packagesAhead` earlier ones still to report. Without room for the
    /// copy it fails and resets.
    ResultCode packageFetched(Time now, Array<short> const& samples, int packagesAhead);
    void packagePlayed(Time now);

    /// After either, the next package begins a new prompt.
    void promptEnded();
    void promptAborted(Time now);

    /// True from a prompt's first package to its alignment: nothing should be rendered meanwhile.
    bool isHolding() const { return holding_; }

    /// By `now` the microphone had delivered `heldSamples` more samples than have been rendered.
    void microphoneHeld(Time now, std::int64_t heldSamples);

    /// Ends the hold once enough of both streams has been seen.
    void alignIfDue();

    /// Ends the hold with what has been seen, because no more of the microphone will come.
    void microphoneEnded();

    /// Writes the reference for the next `count` microphone samples. True when a prompt starts among them.
    bool render(short* reference, int count);

private:
    struct sPrompt
    {
        int samples = 0;             ///< not rendered yet
        std::optional<Time> start;   ///< set by the estimate
        std::optional<Time> fadeOut; ///< set by an abort
        bool running = false;        ///< its first sample has been rendered
    };

    static constexpr int kPackagesPerBlock = 32;

    /// The earlier of `estimate` and the start of a stream whose first `samples` had passed by `seenAt`.
    static Time calculateCorrectedTime_(std::optional<Time> estimate, Time seenAt, std::int64_t samples);

    /// Null when there is none.
    sPrompt* newest_() { return prompts_.writableAt(prompts_.count() - 1); }
    bool isMeasuring_() const { return open_ && !prompts_[prompts_.count() - 1].start; }
    bool playerRanDry_(Time now, int packagesAhead) const;

    bool beginPrompt_(int packagesAhead);
    bool store_(Array<short> const& samples);
    void placePrompt_();
    void endHold_();

    /// How many samples lie between the next one to be rendered and `time`.
    std::int64_t samplesUntil_(Time time) const;

    /// Continues the oldest prompt from `offset` on, which it advances. True when that prompt is over.
    /// Renders more of `prompt`, the oldest one.
    bool continuePrompt_(sPrompt& prompt, short* reference, int& offset, int count);
    void dropOldestPrompt_();

    common::logging::ILogModule const& log_;
    sSettings settings_;
    int microphoneChunkLength_ = 0;

    /// The prompts that are not fully rendered, oldest first, and their samples in a row from `nextSample_` on.
    Array<sPrompt> prompts_;
    Array<short> deliveredAudioChunks_;
    int nextSample_ = 0;

    bool open_ = false; ///< the newest prompt takes further packages
    Time lastPlayed_ = 0;

    /// The measurement of the newest prompt.
    int earlierPackages_ = 0; ///< reports to come that are not about it
    common::Queue<int> packageLengths_{kPackagesPerBlock};
    int numPromptPkgs_ = 0;
    std::int64_t playedSamples_ = 0;
    std::optional<Time> promptStart_;

    /// When the microphone's sample 0 was captured: as the present hold sees it, and as the last one saw it.
    bool holding_ = false;
    std::optional<Time> measuredOrigin_;
    std::optional<Time> microphoneOrigin_;
    std::int64_t renderedSamples_ = 0;
};

} // namespace velora::audio
