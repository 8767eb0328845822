#include "audio/processing/ReferenceAligner.h"

#include "audio/stream/AudioTools.h"
#include "common/logging/Log.h"

#include <algorithm>

namespace velora::audio {
namespace {

using Time = ReferenceAligner::Time;

constexpr Time kSecond = AudioTools::kTimeUnitsPerSecond;
constexpr Time kMillisecond = kSecond / 1000;

/// More than an input can buffer: a reference that waits this long has lost its microphone.
constexpr int kMaxStoredSamples = 150 * ReferenceAligner::kSampleRate;

constexpr Time durationOf(std::int64_t samples)
{
    return samples * kSecond / ReferenceAligner::kSampleRate;
}

/// Without memory the samples stay as they are.
void fadeOut(short* samples, int count)
{
    Array<short> faded;
    faded.appendAll(count, samples);
    if (AudioTools::fade(faded, 1, FADE_OUT, faded) == RC_OK)
        std::copy(faded.begin(), faded.end(), samples);
}

} // namespace

void ReferenceAligner::reset()
{
    prompts_ = {};
    deliveredAudioChunks_ = {};
    nextSample_ = 0;
    open_ = false;
    holding_ = false;
    microphoneOrigin_.reset();
    renderedSamples_ = 0;
}

Time ReferenceAligner::calculateCorrectedTime_(std::optional<Time> estimate, Time seenAt, std::int64_t samples)
{
    Time const bound = seenAt - durationOf(samples);
    return std::min(estimate.value_or(bound), bound);
}

// The prompt

ResultCode ReferenceAligner::packageFetched(Time now, Array<short> const& samples, int packagesAhead)
{
    bool const continues = open_ && !playerRanDry_(now, packagesAhead);
    if ((continues || beginPrompt_(packagesAhead)) && store_(samples) &&
        (!isMeasuring_() || packageLengths_.push(samples.count()) == RC_OK))
        return RC_OK;
    reset();
    return RC_ERROR;
}

/// What follows a pause of the loudspeaker does not join on, and needs an estimate of its own.
bool ReferenceAligner::playerRanDry_(Time now, int packagesAhead) const
{
    return !isMeasuring_() && packagesAhead == 0 && now - lastPlayed_ > kMillisecond;
}

bool ReferenceAligner::beginPrompt_(int packagesAhead)
{
    earlierPackages_ = packagesAhead;
    packageLengths_.clear();
    numPromptPkgs_ = 0;
    playedSamples_ = 0;
    promptStart_.reset();
    if (!std::exchange(holding_, true))
        measuredOrigin_.reset();
    open_ = true;
    prompts_.append({});
    return prompts_.isValid();
}

bool ReferenceAligner::store_(Array<short> const& samples)
{
    Array<short>& store = deliveredAudioChunks_;
    int const stored = store.count() - nextSample_;
    sPrompt* const prompt = newest_();
    if (prompt == nullptr || samples.count() > kMaxStoredSamples - stored)
        return false;

    // Moving up leaves at least half of the room free, so it is rare, and a steady stream stops allocating.
    if (samples.count() > store.capacity() - store.count()) {
        store.erase(0, std::exchange(nextSample_, 0));
        if (int const needed = stored + samples.count(); needed > store.capacity() / 2)
            store.reserve(3 * needed);
    }
    store.appendAll(samples.count(), samples.data());
    prompt->samples += samples.count();
    return store.isValid();
}

void ReferenceAligner::packagePlayed(Time now)
{
    lastPlayed_ = now;
    if (!isMeasuring_())
        return;
    if (earlierPackages_ > 0) {
        --earlierPackages_;
        return;
    }
    ++numPromptPkgs_;
    playedSamples_ += packageLengths_.pop();
    promptStart_ = calculateCorrectedTime_(promptStart_, now, playedSamples_);
}

void ReferenceAligner::promptEnded()
{
    if (isMeasuring_())
        placePrompt_();
    open_ = false;
}

void ReferenceAligner::promptAborted(Time now)
{
    std::int64_t const runOn = std::int64_t{microphoneChunkLength_} * settings_.packagesToAbort;
    if (sPrompt* const prompt = open_ ? newest_() : nullptr)
        prompt->fadeOut = now + durationOf(std::min<std::int64_t>(runOn, kMaxStoredSamples));
    promptEnded();
}

void ReferenceAligner::placePrompt_()
{
    if (!promptStart_) {
        // Nothing of it was played.
        int const unheard = prompts_.popLast().samples;
        deliveredAudioChunks_.erase(deliveredAudioChunks_.count() - unheard, unheard);
        return;
    }
    Time start = *promptStart_ + settings_.referenceShift * kMillisecond;
    if (start < 0 && settings_.referenceShift < 0) {
        LOG_ERROR(log_,
                  "announceChunksAvailable() ERROR: referenceShift misconfiguration, calculated negative timestamp.");
        start = 0;
    }
    if (sPrompt* const prompt = newest_())
        prompt->start = start;
}

// The microphone

void ReferenceAligner::microphoneHeld(Time now, std::int64_t heldSamples)
{
    measuredOrigin_ = calculateCorrectedTime_(measuredOrigin_, now, renderedSamples_ + heldSamples);
}

void ReferenceAligner::alignIfDue()
{
    if (!holding_ || !measuredOrigin_)
        return;
    if (isMeasuring_()) {
        if (numPromptPkgs_ < settings_.packagesToWait)
            return;
        placePrompt_();
    }
    endHold_();
}

void ReferenceAligner::microphoneEnded()
{
    promptEnded();
    endHold_();
}

void ReferenceAligner::endHold_()
{
    if (std::exchange(holding_, false) && measuredOrigin_)
        microphoneOrigin_ = measuredOrigin_;
}

// The reference

std::int64_t ReferenceAligner::samplesUntil_(Time time) const
{
    return (time - microphoneOrigin_.value_or(0)) * kSampleRate / kSecond - renderedSamples_;
}

bool ReferenceAligner::render(short* reference, int count)
{
    std::fill_n(reference, count, short{0});
    bool starts = false;
    for (int offset = 0; offset < count && microphoneOrigin_;) {
        sPrompt* const oldest = prompts_.writableAt(0);
        if (oldest == nullptr || !oldest->start)
            break;
        sPrompt& prompt = *oldest;
        if (!prompt.running) {
            // A prompt that is overdue comes late rather than incomplete, and a silent sample always leads it in.
            int const earliest = std::max(offset, count > 1 ? 1 : 0);
            offset = static_cast<int>(std::clamp<std::int64_t>(samplesUntil_(*prompt.start), earliest, count));
            if (offset == count)
                break;
            starts = prompt.running = true;
        }
        if (continuePrompt_(prompt, reference, offset, count))
            dropOldestPrompt_();
    }
    renderedSamples_ += count;
    return starts;
}

bool ReferenceAligner::continuePrompt_(sPrompt& prompt, short* reference, int& offset, int count)
{
    int room = count - offset;
    bool fades = prompt.fadeOut && samplesUntil_(*prompt.fadeOut) < count;

    // The rest of an aborted prompt was never heard, so it gives way to the next one.
    std::optional<Time> const nextStart = prompts_.count() > 1 ? prompts_[1].start : std::nullopt;
    if (prompt.fadeOut && nextStart && samplesUntil_(*nextStart) < count) {
        room = static_cast<int>(std::max<std::int64_t>(samplesUntil_(*nextStart) - offset, 0));
        fades = true;
    }

    int const copied = std::min(room, prompt.samples);
    std::copy_n(deliveredAudioChunks_.begin() + nextSample_, copied, reference + offset);
    nextSample_ += copied;
    prompt.samples -= copied;

    if (fades) {
        fadeOut(reference + offset, room);
        LOG_INFO(log_, "requestAudioChunk(%i) prompt aborted calling deinit_()", 0);
    } else if (copied < room) {
        LOG_AT(log_, common::logging::LL_REGISTRATION,
               "requestAudioChunk(%i) deliveredAudioChunks.isEmpty() -> calling deinit_()", 0);
    }
    offset += copied;
    return fades || copied < room;
}

void ReferenceAligner::dropOldestPrompt_()
{
    nextSample_ += prompts_[0].samples;
    prompts_.erase(0, 1);
    open_ = open_ && !prompts_.isEmpty();
}

} // namespace velora::audio
