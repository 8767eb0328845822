#pragma once

#include "audio/api/Common.h"
#include "common/logging/LogModule.h"
#include "common/threads/Mutex.h"

#include <limits>

namespace velora::audio {

/// Carries time stamps through a module that takes packages of one size and generates packages of another.
///
/// Downstream, it stamps each generated package from the input frames that went into it. Upstream, it turns the
/// consumption of a generated package into the consumption of the input packages that this completes. A package's
/// time stamp is the time of its last frame, a reading of the platform clock, or `kNoTimeStamp`; estimates wrap with
/// the clock. All frames are input frames.
///
/// Any thread may call any operation; none calls out, except to log. All but `configure` and `signalAbort` fail until
/// the mapper is configured. `timeStamps` is emptied and then filled, oldest package first. Once the lists have grown
/// to the module's backlog nothing allocates, provided that the caller keeps that array too.
class TimeStampMapper
{
public:
    /// Cannot fail, so `rc` is left alone.
    TimeStampMapper(String const& instanceName, ResultCode& rc);
    ~TimeStampMapper();

    /// Both forget all packages.
    ResultCode configure(int inputSampleRate);
    ResultCode reset();

    /// Records an input package.
    ResultCode setInputTimestamp(int inputFrameCount, long long inputTimeStamp);

    /// Records a package that was generated from the oldest unused input frames.
    ResultCode getTimeStampForGeneratedData(int usedInputFrames, long long& timeStamp);

    /// Records a package that was generated without using up any input; it has the time of the package before it.
    ResultCode getTimeStampForDataWithoutInput(long long& timeStamp);

    /// Records a package that was generated from the oldest unused input frames, but that no consumer will see. Its
    /// input is reported in order all the same: along with the package before it when that waits for its consumption,
    /// otherwise at once, at the time of the last consumption or, before any, at its own. `timeStamps` gets what is
    /// reported at once.
    ResultCode writeOffGeneratedData(int usedInputFrames, Array<long long>& timeStamps);

    /// The oldest generated package has been consumed: yields a time for each input package that it completes. The
    /// first `heard` go with the consumer's own type. The rest belong to dumped packages that followed it, and to what
    /// was written off right after them; nobody heard that, so upstream hears of it as aborted.
    ResultCode getConsumptionTimeStamps(long long consumptionTimeStamp, Array<long long>& timeStamps, int& heard);

    /// A `heard` count for time stamps that all go with the caller's type.
    static constexpr int kAllHeard = std::numeric_limits<int>::max();

    /// Writes off the newest generated packages that a consumer was to see, which nobody will consume now. Their input
    /// is reported along with the package before them, past the ones that it counts heard, or at once, at the time of
    /// the last consumption, when none waits; `timeStamps` gets what is reported at once, which is no consumption but
    /// an abort.
    ResultCode removeGeneratedPackages(int packageCount, Array<long long>& timeStamps);

    /// The unused input will never be used. Its packages are reported along with the last generated package, or
    /// here and now if all have been consumed.
    ResultCode signalEndOfStream(Array<long long>& timeStamps);

    /// Reports every outstanding input package with the time of the last consumption, and forgets all packages.
    ResultCode signalAbort(Array<long long>& timeStamps);

private:
    struct sInputPath
    {
        int frames;
        long long timeStamp;
    };

    /// Of a generated package: whether a consumer will report it, or else why not.
    enum class eFate
    {
        Seen,
        WrittenOff, ///< no consumer sees it, but its input served the module all the same
        Dumped      ///< a restarting consumer never asked for it, so its input served nobody
    };

    struct sConsumptionPath
    {
        int frames;
        bool endOfStream;
        eFate fate = eFate::Seen;
    };

    ResultCode checkConfigured_(char const* operation) const ZQ_REQUIRES(mutex_);

    /// Grows a list ahead of a change, so that running out of memory leaves the books as they were.
    template <class T>
    ResultCode makeRoom_(char const* operation, Array<T>& list, int count) const;

    ResultCode recordGenerated_(char const* operation, int usedInputFrames, long long& timeStamp) ZQ_REQUIRES(mutex_);
    void clear_() ZQ_REQUIRES(mutex_);

    /// The oldest generated package is consumed at `consumedAt`, and with it the written-off packages that follow it;
    /// `heard` counts the time stamps that come before the first dumped one.
    ResultCode consumeOldest_(char const* operation, long long consumedAt, Array<long long>& timeStamps, int& heard)
        ZQ_REQUIRES(mutex_);

    /// Takes frames off `consumptionPathInputPackages_` and returns how many of them it did not hold.
    int consumeOldestFrames_(sConsumptionPath const& generated, long long consumedAt, Array<long long>& timeStamps)
        ZQ_REQUIRES(mutex_);

    ResultCode flagUnusedInput_() ZQ_REQUIRES(mutex_);
    void reportFlaggedInput_(long long base, Array<long long>& timeStamps) ZQ_REQUIRES(mutex_);

    common::logging::LogModule const logModule_;
    common::Mutex mutex_;
    int inputSampleRate_ ZQ_GUARDED_BY(mutex_) = 0; ///< 0 until configured
    long long lastConsumptionTimeStamp_ ZQ_GUARDED_BY(mutex_) = kNoTimeStamp;

    /// Input packages, with the frames that no generated package has used yet. All three lists are oldest first.
    Array<sInputPath> inputPath_ ZQ_GUARDED_BY(mutex_);

    /// Input packages, with the frames that are not consumed yet; flagged when no generated package will complete it.
    Array<sConsumptionPath> consumptionPathInputPackages_ ZQ_GUARDED_BY(mutex_);

    /// Generated packages that are not consumed yet, with the frames they used; the last of a stream is flagged. The
    /// oldest is never written off.
    Array<sConsumptionPath> consumptionPathUsedInputFrames_ ZQ_GUARDED_BY(mutex_);
};

} // namespace velora::audio
