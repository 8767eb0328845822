/*
 * Tests the queue that carries audio events to a worker thread: which events it drops, refuses or
 * lets overtake, and what it does without its semaphore. Most tests add events and read them back
 * with drain on the same thread, while one lets a real worker wait for them. A replaced platform
 * function makes the creation of a condition fail on demand.
 */
#include "audio/stream/AudioEventQueue.h"

#include "tests/support/Containers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Original.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

namespace {

// Thread-local, so that only the thread that sets it sees conditions fail.
thread_local bool gNoConditions = false;

} // namespace

int Vantrel_PAL_ConditionInit(Vantrel_PAL_Condition* condition)
{
    return gNoConditions ? 1 : ORIGINAL(Vantrel_PAL_ConditionInit)(condition);
}

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using Events = AudioEventQueue;

/// Takes all that is queued, which must not include ET_CLOSE and must leave room for it.
std::vector<Events::eAudioEventType> drain(Events& queue)
{
    std::vector<Events::eAudioEventType> taken;
    // The marker ends the loop below, which would otherwise go on to wait at a queue that has run
    // empty.
    EXPECT_EQ(queue.addEventExplicitly(Events::ET_CLOSE), RC_OK);
    for (auto event = Events::ET_EMPTY; queue.waitForEvent(event) == RC_OK && event != Events::ET_CLOSE;)
        taken.push_back(event);
    return taken;
}

TEST(AudioEventQueue, DropsOnlyARepeatOfTheLastQueuedEvent)
{
    Events queue("test");

    // Often enough for the last event to lie in every slot of the ring.
    for (int round = 0; round < Events::kCapacity; ++round) {
        // Seven events pass through the ring per round: the second ET_PROCESS here is dropped with
        // RC_OK, three more are added explicitly, repeat or not, and drain adds ET_CLOSE.
        for (auto event : {Events::ET_PROCESS, Events::ET_PROCESS, Events::ET_START, Events::ET_PROCESS})
            ASSERT_EQ(queue.addEvent(event), RC_OK);
        for (auto event : {Events::ET_PROCESS, Events::ET_FORCE_RETURN, Events::ET_STOP})
            ASSERT_EQ(queue.addEventExplicitly(event), RC_OK);
        ASSERT_THAT(drain(queue), ElementsAre(Events::ET_PROCESS, Events::ET_START, Events::ET_PROCESS,
                                              Events::ET_PROCESS, Events::ET_FORCE_RETURN, Events::ET_STOP));
    }
}

TEST(AudioEventQueue, QueuesNothingButEvents)
{
    Events queue("test");
    EXPECT_EQ(queue.addEvent(Events::ET_EMPTY), RC_OK);
    queue.addEvent(Events::ET_OPEN);
    for (int const value : {-1, 0, 7})
        EXPECT_EQ(queue.addEvent(static_cast<Events::eAudioEventType>(value)), RC_ERROR);
    EXPECT_THAT(drain(queue), ElementsAre(Events::ET_OPEN));
}

TEST(AudioEventQueue, AForcedReturnOvertakesAFullQueue)
{
    LogCapture const log;
    Events queue("test");
    for (int count = 0; count < 50; ++count)
        ASSERT_EQ(queue.addEventExplicitly(Events::ET_PROCESS), RC_OK);
    EXPECT_EQ(queue.addEvent(Events::ET_STOP), RC_ERROR);
    EXPECT_THAT(log.errors(), ElementsAre(" queue is full"));

    // Added with addEvent, a forced return discards the 50 queued events and is the only one left.
    // Added explicitly, as in the first test, it just takes its place at the end.
    EXPECT_EQ(queue.addEvent(Events::ET_FORCE_RETURN), RC_OK);
    EXPECT_THAT(drain(queue), ElementsAre(Events::ET_FORCE_RETURN));
}

TEST(AudioEventQueue, TheWorkerMissesNoEventThatFollowsAFlush)
{
    Events queue("test");
    std::atomic<int> starts{0};
    std::thread worker([&] {
        for (auto event = Events::ET_EMPTY; event != Events::ET_CLOSE;) {
            if (queue.waitForEvent(event) == RC_OK && event == Events::ET_START)
                ++starts;
        }
    });
    for (int round = 1; round <= 200 && !testing::Test::HasFailure(); ++round) {
        for (auto event : {Events::ET_PROCESS, Events::ET_STOP, Events::ET_FORCE_RETURN, Events::ET_START})
            queue.addEvent(event);
        // Waiting here keeps the next round's ET_FORCE_RETURN from discarding this round's
        // ET_START before the worker has counted it.
        EXPECT_TRUE(eventually([&] { return starts == round; }));
    }
    queue.addEvent(Events::ET_CLOSE);
    // The worker uses the queue and the counter, so it must end before they go out of scope.
    worker.join();
}

TEST(AudioEventQueue, IsInvalidWithoutItsSemaphore)
{
    LogCapture const log;
    ResultCode rc = RC_OK;
    EXPECT_TRUE(Events("sound", rc).isValid());
    EXPECT_EQ(rc, RC_OK);

    gNoConditions = true;
    Events queue("broken", rc);
    gNoConditions = false;
    EXPECT_EQ(rc, RC_ERROR);
    EXPECT_FALSE(queue.isValid());

    auto event = Events::ET_EMPTY;
    EXPECT_EQ(queue.addEvent(Events::ET_START), RC_ERROR);
    EXPECT_EQ(queue.waitForEvent(event), RC_ERROR);
    EXPECT_EQ(log.count(" handle is invalid"), 2);
}

TEST(AudioEventQueue, EventTextsLineUp)
{
    // The texts are 15 characters wide, the length of ET_FORCE_RETURN.
    EXPECT_EQ(Events::eventToString(Events::ET_EMPTY), "ET_EMPTY       ");
    EXPECT_EQ(Events::eventToString(Events::ET_CLOSE), "ET_CLOSE       ");
    for (int const value : {-1, 7})
        EXPECT_EQ(Events::eventToString(static_cast<Events::eAudioEventType>(value)), "UNKNOWN!!!!!!!!");
}

} // namespace
} // namespace velora::audio
