/*
 * Takes the stamp of every stamped chunk that a consumer pulls, and of every stamped consumption
 * report that it sends back, and keeps the distances between neighbouring stamps in memory until
 * the destructor writes them out. Both directions end in `record_`, where a member pointer selects
 * which of the path's two lists grows. `beginPath_` must have created a path before anything can
 * be recorded for it, and `processorMutex_` guards all the lists. The log file is opened during
 * construction already, so a file that cannot be written fails the module at once and not after a
 * long measurement.
 */
#include "audio/processing/AudioTimingMeasureImpl.h"

#include "audio/config/IAudioTimingMeasureConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/stream/TimeStamps.h"
#include "common/logging/Log.h"

namespace velora::audio {
namespace {

// Only a starting size, not a limit: `record_` enlarges a list that outgrows it.
constexpr int kReservedSeconds = 10;

} // namespace

using common::ScopedLock;

AudioTimingMeasureImpl::AudioTimingMeasureImpl(char const* instanceName, ResultCode& rc)
{
    logModule_.setName("velora.audio.AudioTimingMeasureImpl", instanceName);
    reportFailure(rc, init_(instanceName));
}

ResultCode AudioTimingMeasureImpl::init_(char const* instanceName)
{
    IAudioManagerInternal const* const manager = getAudioManager();
    SharedPtr<IAudioModuleConfig> config;
    if (manager == nullptr || manager->getAudioModuleConfig(instanceName, config, true) != RC_OK)
        return RC_ERROR;
    IAudioTimingMeasureConfig const* const own = config->toAudioTimingMeasure();
    if (own == nullptr)
        return RC_ERROR;

    // One index addresses both ends of a path, as in `sink_(sourceIndex)`, so lists of unequal
    // length would leave an index with one end only.
    if (own->getSourceNames().count() != own->getSinkNames().count())
        return LOG_FAILURE(logModule_,
                           "Attribute \"source_names\" has to match \"sink_names\" in its count of elements.");
    logFile_ = Vantrel_PAL_fopen(own->getLogFile().c_str(), "w");
    if (logFile_ == nullptr)
        return LOG_FAILURE(logModule_, "unable to open log_file \"%s\"", own->getLogFile().printable());
    return initPaths_(instanceName, own->getSourceNames(), own->getSinkNames());
}

AudioTimingMeasureImpl::~AudioTimingMeasureImpl()
{
    common::logging::LogScopeBlock const trace(logModule_, "Destructor", common::logging::kTraceLifetime);
    leaveScenarios();
    // The handle is still null when `init_` failed before or at the opening, and then there is
    // nothing to write or close.
    if (logFile_ != nullptr)
        writeLog_();
}

ResultCode AudioTimingMeasureImpl::beginPath_(int path, AudioFormat const& format)
{
    // At 16000 Hz and 512 samples per channel, 10 s are 160000 frames, which makes 312 chunks. The
    // 64-bit product cannot overflow, and a chunk size of 0 counts as 1.
    long long const frames = 1LL * kReservedSeconds * format.getFrequency();
    auto const chunks =
        static_cast<int>(std::min<long long>(frames / std::max(format.getSamplesPerChannel(), 1), INT_MAX));
    bool ok = true;
    // Paths may be connected in any order: if path 2 comes first, 0 and 1 are created with it. A
    // path that exists already keeps its intervals when it is connected again.
    while (ok && paths_.count() <= path) {
        sPath added;
        added.requests.list.reserve(chunks, &ok);
        added.consumptions.list.reserve(chunks, &ok);
        if (ok)
            paths_.append(added, &ok);
    }
    paths_.setValid();
    return ok ? RC_OK : RC_OUT_OF_MEMORY;
}

ResultCode AudioTimingMeasureImpl::requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk)
{
    // Since `observe_` takes every chunk, a path with a sink fails only in its fetch.
    bool const hasSink = sourceIndex >= 0 && sourceIndex < getNumSinks();
    ResultCode const rc = ObservingProcessor::requestAudioChunk(sourceIndex, chunk);
    if (rc != RC_OK && !hasSink)
        Vantrel_PAL_printf("requestAudioChunk(%i): error, the path has no sink\n", sourceIndex);
    else if (rc != RC_OK)
        Vantrel_PAL_printf("requestAudioChunk(%i): error, fetching from upstream failed with result=%s\n", sourceIndex,
                           toString(rc));
    return rc;
}

/// A chunk without a time stamp goes on all the same: held back, it would cost the consumer its audio and the
/// producer the report that the consumer makes of it.
ResultCode AudioTimingMeasureImpl::observe_(int path, IAudioChunk const& chunk)
{
    if (chunk.getTimestamp() >= 0)
        record_(path, &sPath::requests, chunk.getTimestamp());
    return RC_OK;
}

ResultCode AudioTimingMeasureImpl::announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                                           IAudioSource::eConsumptionType type)
{
    CallbackEntry const entry = enterSource_(__func__, sourceIndex, {RC_ERROR, eBadIndexText::OutOfRange});
    if (!entry)
        return RC_ERROR;

    // Many consumers report without a time stamp. Upstream must hear of it all the same, or it keeps its books open.
    if (timeStamp >= 0) {
        ScopedLock const lock(processorMutex_);
        if (record_(sourceIndex, &sPath::consumptions, timeStamp))
            Vantrel_PAL_printf(".");
    }
    // The lock has been released by now, so a slow producer does not hold up the recording on
    // other paths.
    return sink_(sourceIndex).announceSuccessorsAudioChunkConsumption(timeStamp, type);
}

bool AudioTimingMeasureImpl::record_(int path, sIntervals sPath::*kind, long long timeStamp)
{
    sPath* const recorded = paths_.writableAt(path);
    if (recorded == nullptr)
        return false;
    sIntervals& intervals = recorded->*kind;
    // The stamp becomes the new reference in every case, even if its interval is lost below.
    // Stamps 100, 132 and 170 yield the intervals 32 and 38; the first one only sets the
    // reference.
    long long const previous = std::exchange(intervals.last, timeStamp);
    if (previous == kNoTimeStamp)
        return false;

    // An array grows by one element at a time, which over hours would cost quadratic time.
    Array<int>& list = intervals.list;
    if (list.count() == list.capacity())
        list.reserve(2 * list.count());
    list.append(static_cast<int>(timeStampDistance(timeStamp, previous)));
    if (!list.isValid())
        LOG_ERROR(logModule_, "out of memory, an interval of path %i is missing from the log_file", path);
    list.setValid();
    return true;
}

bool AudioTimingMeasureImpl::writeSections_(char const* operation, sIntervals sPath::*kind) const
{
    // A failed print does not end the loop; it is remembered, and the remaining paths are still
    // tried.
    bool ok = true;
    for (int path = 0; path < paths_.count(); ++path) {
        ok &= Vantrel_PAL_fprintf(logFile_, "\ntimestamps from %s(%i)\n", operation, path) >= 0;
        for (int const interval : (paths_[path].*kind).list)
            ok &= Vantrel_PAL_fprintf(logFile_, "%i,", interval) >= 0;
    }
    return ok;
}

void AudioTimingMeasureImpl::writeLog_()
{
    ScopedLock const lock(processorMutex_);
    bool const written = writeSections_("requestAudioChunk", &sPath::requests) &&
                         Vantrel_PAL_fprintf(logFile_, "\n\n\n") >= 0 &&
                         writeSections_("announceSuccessorsAudioChunkConsumption", &sPath::consumptions);
    // The close comes first in the condition, so the file is closed even after a failed write. Its
    // result counts too, since buffered output may fail only here.
    if (Vantrel_PAL_fclose(logFile_) != 0 || !written)
        LOG_ERROR(logModule_, "unable to write log_file");
}

} // namespace velora::audio
