/*
 * Measures the loudness of the audio that passes through and reports it to a listener as one RMS
 * value per channel. The constructor reads an optional interval, `beginPath_` converts it to
 * frames for the stream's format, and `observe_` then handles the chunks. With an interval, chunks
 * are cut at its borders and their levels merged into a running average; without one, each chunk
 * is measured and reported by itself. The average and its frame count carry over from chunk to
 * chunk, whereas the levels hold just the latest measurement.
 */
#include "audio/processing/AudioSignalAnalysisImpl.h"

#include "audio/config/IAudioSignalAnalysisConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/stream/AudioTools.h"
#include "common/MakeUnique.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedLock;

ResultCode IAudioSignalAnalysis::create(char const* instanceName, IAudioPropertyListener const* listener,
                                        IAudioSignalAnalysis*& analysis)
{
    return AudioSignalAnalysisImpl::create(instanceName, listener, analysis);
}

ResultCode AudioSignalAnalysisImpl::create(char const* instanceName, IAudioPropertyListener const* listener,
                                           IAudioSignalAnalysis*& analysis)
{
    ResultCode rc = RC_OK;
    auto module = common::makeUnique<AudioSignalAnalysisImpl>(instanceName, rc, listener);
    // On success the caller owns the module. If construction has reported a failure, the module is
    // destroyed on return, and the caller gets a null pointer.
    analysis = rc == RC_OK ? module.release() : nullptr;
    return toResult(analysis != nullptr);
}

AudioSignalAnalysisImpl::AudioSignalAnalysisImpl(char const* instanceName, ResultCode& rc,
                                                 IAudioPropertyListener const* listener)
    : listener_(listener)
{
    String const name(instanceName);
    logModule_.setName("velora.audio.AudioSignalAnalysisImpl", name);
    auto const names = Array<String>::of({name});
    reportFailure(rc, readConfig_(name) == RC_OK ? initPaths_(instanceName, names, names) : RC_ERROR);
}

AudioSignalAnalysisImpl::~AudioSignalAnalysisImpl()
{
    // The listener goes first: `observe_` does nothing without one, so no values are reported
    // while the scenarios are being left.
    AudioSignalAnalysisImpl::registerListener(nullptr);
    leaveScenarios();
}

ResultCode AudioSignalAnalysisImpl::readConfig_(String const& instanceName)
{
    IAudioManagerInternal const* const manager = getAudioManager();
    SharedPtr<IAudioModuleConfig> config;
    if (manager == nullptr || manager->getAudioModuleConfig(instanceName, config, false) == RC_OUT_OF_MEMORY)
        return RC_OUT_OF_MEMORY;
    // The configuration is optional, and without it the interval keeps its default. One of the
    // wrong kind, however, makes the construction fail.
    if (!config)
        return RC_OK;
    IAudioSignalAnalysisConfig const* const own = config->toAudioSignalAnalysis();
    if (own == nullptr)
        return RC_ERROR;

    int interval = 0;
    if (!own->getRmsInterval(interval))
        return RC_OK;
    if (interval < 1) {
        LOG_INFO(logModule_, "Con: IGNORING configured rms_interval = \"%i\" since value is too small.", interval);
    } else {
        LOG_INFO(logModule_, "Set optional parameter \"rms_interval\" to \"%i\".", interval);
        rmsInterval_ = interval;
    }
    return RC_OK;
}

ResultCode AudioSignalAnalysisImpl::registerListener(IAudioPropertyListener const* listener)
{
    ScopedLock const lock(processorMutex_);
    listener_ = listener;
    return RC_OK;
}

ResultCode AudioSignalAnalysisImpl::beginPath_(int /*path*/, AudioFormat const& format)
{
    // An interval of 20 ms at 16000 Hz makes 320 frames. The rate is cut to whole frames per
    // millisecond first, so 44100 Hz makes 880, and a rate below 1000 Hz makes 0, which selects a
    // report per chunk.
    framesPerInterval_ = std::int64_t{rmsInterval_} * (format.getFrequency() / 1000);
    framesAccumulated_ = 0;
    averages_ = Array<int>(format.getChannelCount());
    levels_ = Array<int>(format.getChannelCount());
    return averages_.isValid() && levels_.isValid() ? RC_OK : RC_OUT_OF_MEMORY;
}

ResultCode AudioSignalAnalysisImpl::observe_(int /*path*/, IAudioChunk const& chunk)
{
    // Chunks that pass while nobody listens do not advance the interval either.
    if (listener_ == nullptr)
        return RC_OK;
    Array<short> samples;
    if (ResultCode const rc = chunk.getAudioData(samples); rc != RC_OK)
        return rc;

    int const channels = chunk.getAudioFormat().getChannelCount();
    if (samples.count() == 0 || channels < 1) {
        LOG_WARNING(logModule_, " requestAudioChunk(): empty package found.");
    } else if (framesPerInterval_ < 1) {
        // If measuring fails, the listener receives an invalid array.
        measure_(samples, channels, 0, AudioTools::kWholeBlock);
        listener_->announceRmsValues(levels_);
    } else {
        accumulate_(samples, channels);
    }
    return RC_OK;
}

bool AudioSignalAnalysisImpl::measure_(Array<short> const& samples, int channels, int first, int frames)
{
    // The mark that an earlier failure left must not spoil this measurement.
    levels_.setValid();
    if (AudioTools::getRMS(logModule_, samples, channels, frames, first, levels_) != RC_OK)
        levels_.setInvalid();
    return levels_.isValid();
}

void AudioSignalAnalysisImpl::accumulate_(Array<short> const& samples, int channels)
{
    int const frames = samples.count() / channels;
    for (int first = 0; first < frames;) {
        // A piece ends at the interval's border or the chunk's end, whichever comes first. With
        // intervals of 320 frames, a chunk of 480 gives a piece of 320, which is reported, and one
        // of 160, which waits for the next chunk.
        int const piece =
            static_cast<int>(std::min<std::int64_t>(framesPerInterval_ - framesAccumulated_, frames - first));
        // A piece that cannot be measured still counts as elapsed below, so the later reports keep
        // their spacing.
        if (measure_(samples, channels, first, piece))
            addLevelsToAverages_(piece);
        else
            LOG_ERROR(logModule_, " requestAudioChunk(): error while calculating rms.");

        first += piece;
        framesAccumulated_ += piece;
        if (framesAccumulated_ == framesPerInterval_) {
            listener_->announceRmsValues(averages_);
            restartInterval_();
        }
    }
}

void AudioSignalAnalysisImpl::addLevelsToAverages_(int frames)
{
    for (int channel = 0; channel < averages_.count(); ++channel) {
        // Weighs each level by its frames: an average of 100 over 160 frames and a level of 400
        // over 80 more give 48000 / 240 = 200. The caller must raise `framesAccumulated_` only
        // afterwards, or the new frames would count twice.
        std::int64_t const sum = std::int64_t{levels_[channel]} * frames + averages_[channel] * framesAccumulated_;
        averages_.set(channel, static_cast<int>(sum / (frames + framesAccumulated_)));
    }
}

void AudioSignalAnalysisImpl::restartInterval_()
{
    // A listener that kept the array has made this one allocate, which may have failed.
    framesAccumulated_ = 0;
    averages_.setValid();
    for (int channel = 0; channel < averages_.count(); ++channel)
        averages_.set(channel, 0);
}

} // namespace velora::audio
