#pragma once

#include "audio/api/Common.h"
#include "common/logging/LogModule.h"
#include "common/threads/Mutex.h"
#include "common/threads/Semaphore.h"

#include <array>

namespace velora::audio {

/// Carries events from the threads that call into a module to the module's one worker thread. Adding an event never
/// waits for the worker and never allocates. The owner joins the worker before it destroys the queue.
class AudioEventQueue
{
public:
    enum eAudioEventType : int
    {
        ET_EMPTY, ///< no event; it cannot be queued
        ET_FORCE_RETURN,
        ET_PROCESS,
        ET_START,
        ET_STOP,
        ET_OPEN,
        ET_CLOSE
    };

    static constexpr int kCapacity = 50;

    /// A failure shows in `isValid()`. The second form also stores it in `rc`, which a success leaves alone.
    explicit AudioEventQueue(char const* instanceName);
    AudioEventQueue(char const* instanceName, ResultCode& rc);
    ~AudioEventQueue();

    /// Empties the queue and makes it valid, unless its mutex or semaphore could not be created.
    ResultCode init();
    bool isValid() const;

    /// An event that repeats the last one still queued counts as added. ET_FORCE_RETURN drops all that are queued,
    /// so it always finds room; any other event fails when the queue is full.
    ResultCode addEvent(eAudioEventType event);

    /// Queues the event whatever came before it, and drops nothing.
    ResultCode addEventExplicitly(eAudioEventType event);

    /// Blocks until there is an event and takes the oldest. Fails, leaving `event` alone, when the event that woke
    /// the worker has been dropped meanwhile: the worker then waits again.
    ResultCode waitForEvent(eAudioEventType& event);

    /// All texts have the same length, so that they line up in a log.
    static String eventToString(eAudioEventType event);

private:
    void reinit_() ZQ_REQUIRES(mutex_);
    ResultCode checkValid_() const ZQ_REQUIRES(mutex_);
    ResultCode push_(eAudioEventType event) ZQ_REQUIRES(mutex_);
    eAudioEventType lastEvent_() const ZQ_REQUIRES(mutex_);

    common::logging::LogModule const logModule_;
    mutable common::Mutex mutex_;
    common::Semaphore queued_; ///< signalled once for each event
    bool valid_ ZQ_GUARDED_BY(mutex_) = false;
    std::array<eAudioEventType, kCapacity> slots_ ZQ_GUARDED_BY(mutex_) = {};
    int readIndex_ ZQ_GUARDED_BY(mutex_) = 0;
    int count_ ZQ_GUARDED_BY(mutex_) = 0;
};

} // namespace velora::audio
