/*
 * Keeps events in a ring of fixed size under one mutex, with a semaphore that wakes the worker.
 * Producers store an event and then signal; the worker waits without holding the mutex, then locks
 * it and takes the oldest event. The queue may be emptied between those two steps, so a wake-up
 * does not guarantee an event.
 */
#include "audio/stream/AudioEventQueue.h"

#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

namespace velora::audio {

using common::ScopedLock;
using common::logging::kTraceLifetime;
using common::logging::LogScopeBlock;

namespace {

constexpr char const* kLogName = "velora.audio.AudioEventQueue";

} // namespace

AudioEventQueue::AudioEventQueue(char const* instanceName) : logModule_(kLogName, instanceName)
{
    init();
}

AudioEventQueue::AudioEventQueue(char const* instanceName, ResultCode& rc) : logModule_(kLogName, instanceName)
{
    LogScopeBlock const trace(logModule_, " Constructor", kTraceLifetime);
    common::reportFailure(rc, init());
}

AudioEventQueue::~AudioEventQueue()
{
    LogScopeBlock const trace(logModule_, " Destructor", kTraceLifetime);
    ScopedLock const lock(mutex_);
    // Emptied first, so that the push cannot fail for want of room.
    reinit_();
    push_(ET_FORCE_RETURN);
}

ResultCode AudioEventQueue::init()
{
    ScopedLock const lock(mutex_);
    reinit_();
    valid_ = mutex_.isValid() && queued_.isValid();
    return toResult(valid_);
}

bool AudioEventQueue::isValid() const
{
    ScopedLock const lock(mutex_);
    return valid_;
}

ResultCode AudioEventQueue::addEvent(eAudioEventType event)
{
    ScopedLock const lock(mutex_);
    if (checkValid_() != RC_OK)
        return RC_ERROR;
    if (event == ET_FORCE_RETURN)
        reinit_();
    // Only the newest event is compared: a second ET_PROCESS in a row is not stored, but one that
    // follows ET_START is. ET_FORCE_RETURN has just emptied the queue, so here it meets ET_EMPTY
    // and is pushed.
    return event == lastEvent_() ? RC_OK : push_(event);
}

ResultCode AudioEventQueue::addEventExplicitly(eAudioEventType event)
{
    ScopedLock const lock(mutex_);
    return push_(event);
}

ResultCode AudioEventQueue::waitForEvent(eAudioEventType& event)
{
    // Nothing would ever end the wait on an invalid queue.
    if (isValid())
        queued_.wait();

    ScopedLock const lock(mutex_);
    // The count is checked again because another thread may have emptied the queue after the wait
    // ended.
    if (checkValid_() != RC_OK || count_ == 0)
        return RC_ERROR;
    event = slots_[readIndex_];
    readIndex_ = (readIndex_ + 1) % kCapacity;
    --count_;
    return RC_OK;
}

String AudioEventQueue::eventToString(eAudioEventType event)
{
    // Indexed by the event's value, so the order must follow the enum.
    static constexpr std::array kTexts{"ET_EMPTY       ", "ET_FORCE_RETURN", "ET_PROCESS     ", "ET_START       ",
                                       "ET_STOP        ", "ET_OPEN        ", "ET_CLOSE       "};
    return common::StringConst(event >= ET_EMPTY && event <= ET_CLOSE ? kTexts[event] : "UNKNOWN!!!!!!!!");
}

void AudioEventQueue::reinit_()
{
    readIndex_ = 0;
    count_ = 0;
    queued_.reset();
}

ResultCode AudioEventQueue::checkValid_() const
{
    return valid_ ? RC_OK : LOG_FAILURE(logModule_, " handle is invalid");
}

ResultCode AudioEventQueue::push_(eAudioEventType event)
{
    if (count_ == kCapacity)
        return LOG_FAILURE(logModule_, " queue is full");
    // ET_EMPTY must stay out of the ring, because `lastEvent_` returns it for an empty queue.
    if (event <= ET_EMPTY || event > ET_CLOSE)
        return RC_ERROR;
    // With `readIndex_` at 48 and 3 events queued, the new one goes to slot 51 % 50 = 1.
    slots_[(readIndex_ + count_) % kCapacity] = event;
    ++count_;
    queued_.signal();
    return RC_OK;
}

AudioEventQueue::eAudioEventType AudioEventQueue::lastEvent_() const
{
    return count_ == 0 ? ET_EMPTY : slots_[(readIndex_ + count_ - 1) % kCapacity];
}

} // namespace velora::audio
