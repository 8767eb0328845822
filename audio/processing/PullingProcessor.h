#pragma once

#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/framework/PassLoop.h"

namespace velora::audio {

/// The base of a module that fetches from its one input by itself, in passes that run on its neighbours' threads.
///
/// No neighbour is ever made to wait for a pass, a start or an abort, because it may be the very thread that these
/// need: what cannot be done now is noted, and done by whoever was in the way. A chunk is fetched and read within one
/// hold of the mutex, so an abort never finds one half read.
class PullingProcessor : public GenericAudioProcessorImpl
{
protected:
    static constexpr int kInput = 0;

    /// False leaves the chunks upstream until the next trigger.
    virtual bool hasRoom_() const ZQ_REQUIRES(processorMutex_) { return true; }

    /// Takes the chunk over, also when it fails. It may release the mutex once it has read the samples.
    virtual ResultCode process_(IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_) = 0;

    /// The last step of every pass. It may release the mutex.
    virtual void finishPass_() ZQ_REQUIRES(processorMutex_) = 0;

    /// Names the log and checks the name.
    ResultCode setName_(char const* className, char const* name);

    ResultCode readInputFormat_(AudioFormat& format) const;
    ResultCode readSamples_(IAudioChunk const& chunk, Array<short>& samples) const;

    /// Runs a pass, or has the running one go round again. Does nothing during an abort or without an input.
    ResultCode requestChunksAndProcess_() ZQ_REQUIRES(processorMutex_);

    /// The same for an announcement of the producer, which an abort only postpones.
    ResultCode processAnnouncement_() ZQ_REQUIRES(processorMutex_);

    ResultCode startInput_() ZQ_REQUIRES(processorMutex_);

    /// True when the producer is inactive and drained. For `finishPass_`; it releases the mutex.
    bool inputHasEnded_() ZQ_REQUIRES(processorMutex_);

    /// Nothing is fetched between the two. False when an abort runs already.
    bool beginAbort_() ZQ_REQUIRES(processorMutex_) { return !std::exchange(abortRunning_, true); }
    void endAbort_() ZQ_REQUIRES(processorMutex_);

    /// Nothing may be lent meanwhile: a consumer that has been aborted already would keep it.
    bool isAborting_() const ZQ_REQUIRES(processorMutex_) { return abortRunning_; }

    /// Nothing is fetched before the first or after the second, which waits for the passes of other threads and for
    /// whatever else holds a `ReturnUnderWay` of the input.
    void openInput_() ZQ_REQUIRES(processorMutex_) { inputOpen_ = true; }
    void closeInput_() ZQ_REQUIRES(processorMutex_);

private:
    bool mayFetch_() const ZQ_REQUIRES(processorMutex_) { return inputOpen_ && !abortRunning_ && hasRoom_(); }
    ResultCode pullChunks_() ZQ_REQUIRES(processorMutex_);
    void runPostponedPass_() ZQ_REQUIRES(processorMutex_);

    PassLoop::State passState_ ZQ_GUARDED_BY(processorMutex_);
    bool inputOpen_ ZQ_GUARDED_BY(processorMutex_) = false;
    bool abortRunning_ ZQ_GUARDED_BY(processorMutex_) = false;
    bool passPostponed_ ZQ_GUARDED_BY(processorMutex_) = false;
    int startsRunning_ ZQ_GUARDED_BY(processorMutex_) = 0;

    /// Counts starts and announcements. Each makes an earlier answer of the producer stale.
    unsigned int inputEvents_ ZQ_GUARDED_BY(processorMutex_) = 0;
};

} // namespace velora::audio
