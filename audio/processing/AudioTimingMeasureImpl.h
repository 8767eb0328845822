#pragma once

#include "audio/processing/ObservingProcessor.h"
#include "platform/core/Files.h"

namespace velora::audio {

/// A diagnostic module for one or more paths. It records the intervals between the time stamps of the chunks that are
/// pulled through it, and between the consumption times that come back, and writes them to its log file when it is
/// destroyed. Chunks and reports that have no time stamp pass through it unrecorded.
class AudioTimingMeasureImpl final : public ObservingProcessor
{
public:
    AudioTimingMeasureImpl(char const* instanceName, ResultCode& rc);
    ~AudioTimingMeasureImpl() override;

    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override;
    ResultCode announceSuccessorsAudioChunkConsumption(int sourceIndex, long long timeStamp,
                                                       IAudioSource::eConsumptionType type) override;

    // Tools for studying such intervals. They print to standard output; shares are in tenths of a percent.

    /// `values` ascending, with one share each.
    static void printHistogram(Array<int> const& values, Array<int> const& shares);

    /// The number of the last package of the first 700 ms that came a whole chunk early or late; 0 when none did.
    static void calculateSteadyState(AudioFormat const& format, Array<int> const& intervals, int& index);

    /// The distinct intervals and their shares; `transitions[a][b]` is the share of value b among those that follow
    /// value a. An empty input leaves the outputs alone.
    static void calculateHistogram(Array<int> const& intervals, Array<int>& values, Array<int>& shares,
                                   Array<Array<int>>& transitions);

    /// `count` values in random order, each about as often as its share says.
    static void calculateTimestampsWithDistribution(Array<int> const& values, Array<int> const& shares, Array<int>& out,
                                                    int count, Array<Array<int>> const& transitions);

private:
    /// The differences between consecutive time stamps.
    struct sIntervals
    {
        long long last = kNoTimeStamp;
        Array<int> list;
    };

    struct sPath
    {
        sIntervals requests;
        sIntervals consumptions;
    };

    ResultCode init_(char const* instanceName);

    ResultCode beginPath_(int path, AudioFormat const& format) ZQ_REQUIRES(processorMutex_) override;
    ResultCode observe_(int path, IAudioChunk const& chunk) ZQ_REQUIRES(processorMutex_) override;

    /// True when the stamp ended an interval.
    bool record_(int path, sIntervals sPath::*kind, long long timeStamp) ZQ_REQUIRES(processorMutex_);

    /// False when something could not be written.
    bool writeSections_(char const* operation, sIntervals sPath::*kind) const ZQ_REQUIRES(processorMutex_);
    void writeLog_();

    Vantrel_PAL_File* logFile_ = nullptr;

    /// Up to the last path that has ever been connected.
    Array<sPath> paths_ ZQ_GUARDED_BY(processorMutex_);
};

} // namespace velora::audio
