/*
 * Tracks each input package twice, once until generated packages have used its frames and once
 * until those frames are consumed, and converts frame counts to milliseconds at the input rate.
 * Recording input appends to both lists; a generated package drains inputPath_ and queues the
 * frames it took in consumptionPathUsedInputFrames_. A consumption pops that queue and takes as
 * many frames off consumptionPathInputPackages_, yielding a time for each input package it
 * completes. End of stream flags the unused input so that the last generated package carries it
 * out.
 */
#include "audio/stream/TimeStampMapper.h"

#include "audio/stream/TimeStamps.h"
#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

#include <algorithm>
#include <optional>

/// Logs an error under the name of an operation and yields RC_ERROR.
#define MAPPER_FAILURE(operation, ...) LOG_FAILURE(logModule_, "TimeStampMapper::" operation "(): " __VA_ARGS__)

#define NOTHING_STORED "there is nothing stored to calculate the time stamps. Check interface handling."
#define FRAMES_MISSING \
    "plausibility check failed. Not enough data stored to consider all frames. Still pending %d, expected 0."

namespace velora::audio {

using common::ScopedLock;
using common::logging::LogScopeBlock;

namespace {

long long tenthsOfMillisecond(int frames, int rate)
{
    // The product is formed in double, as an int would overflow past about two million frames. The
    // cast cuts off: 100 frames at 16000 Hz give 62 tenths.
    return static_cast<long long>(frames * 1000.0 / rate * 10.0);
}

/// Both round half a millisecond to the later time.
long long estimatePast(long long base, int frames, int rate)
{
    // Adding 4 here and 5 in estimateFuture puts a tie on the later side: 104 frames at 16000 Hz
    // are 65 tenths, which takes 6 ms off the base here but adds 7 ms there.
    return moveTimeStamp(base, -((tenthsOfMillisecond(frames, rate) + 4) / 10));
}

long long estimateFuture(long long base, int frames, int rate)
{
    return moveTimeStamp(base, (tenthsOfMillisecond(frames, rate) + 5) / 10);
}

/// The lists never share their bodies, so these are null only for an empty list.
template <class T>
T* oldest(Array<T>& list)
{
    return list.writableAt(0);
}

template <class T>
T* newest(Array<T>& list)
{
    return list.writableAt(list.count() - 1);
}

template <class T>
T popOldest(Array<T>& list)
{
    T const entry = list[0];
    list.erase(0, 1);
    return entry;
}

} // namespace

TimeStampMapper::TimeStampMapper(String const& instanceName, ResultCode& /*rc*/)
    : logModule_("velora.audio.TimeStampMapper", instanceName)
{
    LogScopeBlock const trace(logModule_, "TimeStampMapper::TimeStampMapper");
}

TimeStampMapper::~TimeStampMapper()
{
    LogScopeBlock const trace(logModule_, "TimeStampMapper::~TimeStampMapper");
}

ResultCode TimeStampMapper::configure(int inputSampleRate)
{
    ScopedLock const lock(mutex_);
    if (inputSampleRate < 1)
        return MAPPER_FAILURE("configure",
                              "handed parameter inputSampleRate has to be grater than 0. Current value %d.",
                              inputSampleRate);
    // Set before reset(), which fails while the rate is 0. reset() locks mutex_ a second time, so
    // it has to be a mutex that its holder may lock again.
    inputSampleRate_ = inputSampleRate;
    LOG_INFO(logModule_, "TimeStampMapper::configure(): inputSampleRate_ set to %d.", inputSampleRate_);
    return reset();
}

ResultCode TimeStampMapper::reset()
{
    ScopedLock const lock(mutex_);
    if (checkConfigured_(__func__) != RC_OK)
        return RC_ERROR;
    LOG_INFO(logModule_, "TimeStampMapper::reset(): pre reset status:");
    LOG_INFO(logModule_, "TimeStampMapper::reset(): inputPath_.count()                      returned %d.",
             inputPath_.count());
    LOG_INFO(logModule_, "TimeStampMapper::reset(): consumptionPathInputPackages_.count()   returned %d.",
             consumptionPathInputPackages_.count());
    LOG_INFO(logModule_, "TimeStampMapper::reset(): consumptionPathUsedInputFrames_.count() returned %d.",
             consumptionPathUsedInputFrames_.count());
    clear_();
    return RC_OK;
}

ResultCode TimeStampMapper::setInputTimestamp(int inputFrameCount, long long inputTimeStamp)
{
    ScopedLock const lock(mutex_);
    if (checkConfigured_(__func__) != RC_OK)
        return RC_ERROR;
    if (inputFrameCount < 1)
        return MAPPER_FAILURE("setInputTimestamp",
                              "handed parameter inputFrameCount has to be grater than 0. Current value %d.",
                              inputFrameCount);
    // Room is made in both lists before either is touched. Were only one append to happen, the
    // lists would no longer end with the same packages, which flagUnusedInput_ relies on.
    if (makeRoom_(__func__, inputPath_, 1) != RC_OK || makeRoom_(__func__, consumptionPathInputPackages_, 1) != RC_OK)
        return RC_ERROR;

    inputPath_.append({inputFrameCount, inputTimeStamp});
    consumptionPathInputPackages_.append({inputFrameCount, false});
    return RC_OK;
}

ResultCode TimeStampMapper::getTimeStampForGeneratedData(int usedInputFrames, long long& timeStamp)
{
    ScopedLock const lock(mutex_);
    timeStamp = kNoTimeStamp;
    if (checkConfigured_(__func__) != RC_OK)
        return RC_ERROR;
    if (usedInputFrames < 1)
        return MAPPER_FAILURE("getTimeStampForGeneratedData",
                              "handed parameter usedInputFrames has to be grater than 0. Current value %d.",
                              usedInputFrames);
    return recordGenerated_(__func__, usedInputFrames, timeStamp);
}

ResultCode TimeStampMapper::getTimeStampForDataWithoutInput(long long& timeStamp)
{
    ScopedLock const lock(mutex_);
    timeStamp = kNoTimeStamp;
    // Zero frames leave the unused input as it is and give the time just before its first frame:
    // if 160 frames stamped 1000 come next at 16000 Hz, that is 990.
    return checkConfigured_(__func__) == RC_OK ? recordGenerated_("getTimeStampForGeneratedData", 0, timeStamp)
                                               : RC_ERROR;
}

ResultCode TimeStampMapper::writeOffGeneratedData(int usedInputFrames, Array<long long>& timeStamps)
{
    ScopedLock const lock(mutex_);
    timeStamps.clear();
    if (checkConfigured_(__func__) != RC_OK)
        return RC_ERROR;
    if (usedInputFrames < 1)
        return MAPPER_FAILURE("writeOffGeneratedData",
                              "handed parameter usedInputFrames has to be grater than 0. Current value %d.",
                              usedInputFrames);
    // Each outstanding input package yields one time stamp at most, so this is room enough for
    // whatever consumeOldest_ appends.
    if (makeRoom_(__func__, timeStamps, consumptionPathInputPackages_.count()) != RC_OK)
        return RC_ERROR;

    // Upstream hears of its input in order, so a package that the consumer still has goes first, and nothing is
    // reported earlier than the last consumption.
    bool const waits = !consumptionPathUsedInputFrames_.isEmpty();
    long long timeStamp = kNoTimeStamp;
    // `waits` has to be read before this call, which appends the new package and so makes the list
    // non-empty.
    if (recordGenerated_(__func__, usedInputFrames, timeStamp) != RC_OK)
        return RC_ERROR;
    if (auto* const waiting = waits ? newest(consumptionPathUsedInputFrames_) : nullptr) {
        // Its input stays booked until consumeOldest_ pops the package ahead of it and carries on
        // through this one; timeStamps stays empty.
        waiting->fate = eFate::WrittenOff;
        return RC_OK;
    }
    // The new package is alone in the list and still marked Seen, so its input times are spread
    // back over its frames from the time chosen here.
    int heard = 0;
    return consumeOldest_(__func__, lastConsumptionTimeStamp_ != kNoTimeStamp ? lastConsumptionTimeStamp_ : timeStamp,
                          timeStamps, heard);
}

ResultCode TimeStampMapper::recordGenerated_(char const* operation, int usedInputFrames, long long& timeStamp)
{
    if (inputPath_.isEmpty())
        return MAPPER_FAILURE("%s", NOTHING_STORED, operation);
    if (makeRoom_(operation, consumptionPathUsedInputFrames_, 1) != RC_OK)
        return RC_ERROR;
    consumptionPathUsedInputFrames_.append({usedInputFrames, false});

    int pending = usedInputFrames;
    // Strictly less, so the package that supplies the last frame stays to give the time stamp,
    // even when used up exactly. With 160 frames at 1000 and 160 at 1010 at 16000 Hz, using 240
    // leaves 80 of the second, or 5 ms, which gives 1005.
    while (!inputPath_.isEmpty() && inputPath_[0].frames < pending)
        pending -= popOldest(inputPath_).frames;
    sInputPath* const input = oldest(inputPath_);
    if (input == nullptr)
        return MAPPER_FAILURE("%s",
                              "plausibility check failed. pendingUsedInputFrames has to be zero. current value %d.",
                              operation, pending);

    input->frames -= pending;
    timeStamp = estimatePast(input->timeStamp, input->frames, inputSampleRate_);
    if (input->frames == 0)
        popOldest(inputPath_);
    return RC_OK;
}

ResultCode TimeStampMapper::getConsumptionTimeStamps(long long consumptionTimeStamp, Array<long long>& timeStamps,
                                                     int& heard)
{
    ScopedLock const lock(mutex_);
    timeStamps.clear();
    heard = 0;
    if (checkConfigured_(__func__) != RC_OK)
        return RC_ERROR;
    if (consumptionPathInputPackages_.isEmpty() || consumptionPathUsedInputFrames_.isEmpty())
        return MAPPER_FAILURE("getConsumptionTimeStamps", NOTHING_STORED);
    if (makeRoom_(__func__, timeStamps, consumptionPathInputPackages_.count()) != RC_OK)
        return RC_ERROR;
    lastConsumptionTimeStamp_ = consumptionTimeStamp;
    return consumeOldest_(__func__, consumptionTimeStamp, timeStamps, heard);
}

ResultCode TimeStampMapper::consumeOldest_(char const* operation, long long consumedAt, Array<long long>& timeStamps,
                                           int& heard)
{
    // Index in timeStamps where the first dumped package starts. If the consumed package completes
    // two input packages and a dumped one behind it a third, three times come out and `heard` is
    // 2.
    std::optional<int> dumpedFrom;
    do {
        sConsumptionPath const consumed = popOldest(consumptionPathUsedInputFrames_);
        if (consumed.fate == eFate::Dumped && !dumpedFrom)
            dumpedFrom = timeStamps.count();
        if (int const missing = consumeOldestFrames_(consumed, consumedAt, timeStamps); missing > 0)
            return MAPPER_FAILURE("%s", FRAMES_MISSING, operation, missing);
        // This has to come after consumeOldestFrames_: reportFlaggedInput_ stops at the first
        // unflagged package, and those are completed there.
        if (consumed.endOfStream)
            reportFlaggedInput_(consumedAt, timeStamps);
    } while (!consumptionPathUsedInputFrames_.isEmpty() && consumptionPathUsedInputFrames_[0].fate != eFate::Seen);
    heard = dumpedFrom.value_or(timeStamps.count());
    return RC_OK;
}

ResultCode TimeStampMapper::removeGeneratedPackages(int packageCount, Array<long long>& timeStamps)
{
    ScopedLock const lock(mutex_);
    timeStamps.clear();
    if (checkConfigured_(__func__) != RC_OK)
        return RC_ERROR;
    if (packageCount < 0)
        return MAPPER_FAILURE("removeGeneratedPackages",
                              "handed parameter packageCount has to be grater than 0. Current value %d.", packageCount);
    if (packageCount == 0)
        return RC_OK;
    Array<sConsumptionPath>& generated = consumptionPathUsedInputFrames_;
    auto const isSeen = [](sConsumptionPath const& package) { return package.fate == eFate::Seen; };
    // Only Seen packages count. The check also bounds the loop below, which runs until it has met
    // packageCount of them and would otherwise run past the front of the list.
    if (consumptionPathInputPackages_.isEmpty() ||
        packageCount > std::count_if(generated.begin(), generated.end(), isSeen))
        return MAPPER_FAILURE("removeGeneratedPackages",
                              "there is not enough stored for the removal of %d packages. Check interface handling.",
                              packageCount);
    if (makeRoom_(__func__, timeStamps, consumptionPathInputPackages_.count()) != RC_OK)
        return RC_ERROR;

    // Newer input may already be in use for packages to come, so the dumped packages keep their frames and are
    // written off. What was written off among them goes with them, so that the dumped ones stay the newest. With none
    // before them, they are reported as an abort would report them.
    for (int index = generated.count() - 1, left = packageCount; left > 0; --index) {
        // With Seen, Seen, WrittenOff, Seen and a packageCount of 2, the last three become Dumped:
        // the written-off one is changed but not counted.
        sConsumptionPath* const package = generated.writableAt(index);
        left -= isSeen(*package) ? 1 : 0;
        package->fate = eFate::Dumped;
    }
    int heard = 0;
    // Either the oldest package is untouched and its consumption will carry the dumped ones along,
    // or the loop reached the front, everything is Dumped and consumeOldest_ empties the list now.
    return isSeen(generated[0]) ? RC_OK : consumeOldest_(__func__, lastConsumptionTimeStamp_, timeStamps, heard);
}

ResultCode TimeStampMapper::signalEndOfStream(Array<long long>& timeStamps)
{
    ScopedLock const lock(mutex_);
    timeStamps.clear();
    if (checkConfigured_(__func__) != RC_OK ||
        makeRoom_(__func__, timeStamps, consumptionPathInputPackages_.count()) != RC_OK)
        return RC_ERROR;

    ResultCode const flagged = flagUnusedInput_();
    if (!inputPath_.isEmpty())
        return MAPPER_FAILURE("signalEndOfStream",
                              "plausibility check failed. Not enough data stored to consider all input packages. "
                              "Still pending %d, expected 0.",
                              inputPath_.count());
    if (auto* const last = newest(consumptionPathUsedInputFrames_)) {
        // Its consumption will report the flagged input. A written-off or dumped package serves as
        // well, since consumeOldest_ checks the flag of each one it pops.
        last->endOfStream = true;
        return flagged;
    }
    if (consumptionPathInputPackages_.isEmpty())
        return flagged;

    // From here on, what counts is that every package is reported, even if its frames did not add up.
    reportFlaggedInput_(lastConsumptionTimeStamp_, timeStamps);
    lastConsumptionTimeStamp_ = kNoTimeStamp;
    if (!consumptionPathInputPackages_.isEmpty())
        return MAPPER_FAILURE("signalEndOfStream",
                              "plausibility check failed. No internal data expected. Still present inputPath_ %d, "
                              "consumptionPathInputPackages_ %d.",
                              inputPath_.count(), consumptionPathInputPackages_.count());
    return RC_OK;
}

ResultCode TimeStampMapper::signalAbort(Array<long long>& timeStamps)
{
    ScopedLock const lock(mutex_);
    timeStamps.clear();
    int const outstanding = consumptionPathInputPackages_.count();
    ResultCode const result = makeRoom_(__func__, timeStamps, outstanding);
    // Must run before clear_, which forgets the last consumption. Three outstanding packages and a
    // last consumption at 2000 give 2000 three times.
    if (result == RC_OK)
        std::fill_n(timeStamps.resizeForOverwrite(outstanding), outstanding, lastConsumptionTimeStamp_);

    // Even without memory: the next stream must not meet the packages of this one.
    clear_();
    return result;
}

ResultCode TimeStampMapper::checkConfigured_(char const* operation) const
{
    // configure accepts nothing below 1, so 0 can only mean unconfigured. This also keeps a zero
    // rate out of the division in tenthsOfMillisecond.
    if (inputSampleRate_ == 0)
        return MAPPER_FAILURE("%s", "interface call not permitted on an unconfigured module.", operation);
    return RC_OK;
}

template <class T>
ResultCode TimeStampMapper::makeRoom_(char const* operation, Array<T>& list, int count) const
{
    constexpr int kFirstCapacity = 16;
    if (int const needed = list.count() + count; needed > list.capacity())
        list.reserve(std::max(2 * needed, kFirstCapacity));
    if (list.isValid())
        return RC_OK;
    // Clears the mark of the failed reserve, so that the list stays usable and a later call can
    // try again.
    list.setValid();
    return MAPPER_FAILURE("%s", "out of memory.", operation);
}

void TimeStampMapper::clear_()
{
    inputPath_.clear();
    consumptionPathInputPackages_.clear();
    consumptionPathUsedInputFrames_.clear();
    lastConsumptionTimeStamp_ = kNoTimeStamp;
}

int TimeStampMapper::consumeOldestFrames_(sConsumptionPath const& generated, long long consumedAt,
                                          Array<long long>& timeStamps)
{
    Array<sConsumptionPath>& packages = consumptionPathInputPackages_;
    int frames = generated.frames;
    // Unlike in recordGenerated_, an exact match counts as completed, so no empty package stays
    // behind. With three packages of 160 at 16000 Hz, 400 frames consumed at 2000 yield 1985 and
    // 1995, and the third keeps 80. A written-off or dumped package would yield 2000 twice.
    while (!packages.isEmpty() && packages[0].frames <= frames) {
        // What is left of the generated package was consumed after the end of this input package. Frames that nobody
        // heard took no time.
        frames -= popOldest(packages).frames;
        timeStamps.append(estimatePast(consumedAt, generated.fate == eFate::Seen ? frames : 0, inputSampleRate_));
    }
    auto* const first = oldest(packages);
    if (first == nullptr)
        return frames;
    first->frames -= frames;
    return 0;
}

/// Both lists end with the same packages. Whatever stays in `inputPath_` had no counterpart.
ResultCode TimeStampMapper::flagUnusedInput_()
{
    ResultCode result = RC_OK;
    for (int index = consumptionPathInputPackages_.count() - 1; index >= 0 && !inputPath_.isEmpty(); --index) {
        sConsumptionPath* const package = consumptionPathInputPackages_.writableAt(index);
        if (package == nullptr)
            break;
        package->endOfStream = true;
        // Frames are used before they are consumed, so the package may hold more than its
        // counterpart but not less: 100 of 160 used and none consumed is 160 against 60. A
        // mismatch does not stop the flagging.
        if (package->frames < inputPath_.popLast().frames)
            result = MAPPER_FAILURE("signalEndOfStream",
                                    "plausibility check failed. consumptionPathInputPackages_ frame count should "
                                    "never be smaller than inputPath_ frame count");
    }
    return result;
}

void TimeStampMapper::reportFlaggedInput_(long long base, Array<long long>& timeStamps)
{
    Array<sConsumptionPath>& packages = consumptionPathInputPackages_;
    // Stops at the first unflagged package. A flagged one with 80 frames left at 16000 Hz and a
    // base of 2000 is reported at 2005, as if those frames had been consumed after the base.
    while (!packages.isEmpty() && packages[0].endOfStream)
        timeStamps.append(estimateFuture(base, popOldest(packages).frames, inputSampleRate_));
}

} // namespace velora::audio
