// Threads, mutexes and condition variables. The objects live in storage of the caller, so none of them allocates.
#pragma once

#include <cstdint>

/// Storage for the system's objects; only this layer looks inside.
struct Vantrel_PAL_Mutex
{
    alignas(8) unsigned char storage[48];
};

struct Vantrel_PAL_Condition
{
    alignas(8) unsigned char storage[48];
};

struct Vantrel_PAL_Thread
{
    alignas(8) unsigned char storage[48];
};

extern "C" {

/// Not recursive. Init returns 0 on success.
int Vantrel_PAL_MutexInit(Vantrel_PAL_Mutex* mutex);
void Vantrel_PAL_MutexDestroy(Vantrel_PAL_Mutex* mutex);
void Vantrel_PAL_MutexLock(Vantrel_PAL_Mutex* mutex);
void Vantrel_PAL_MutexUnlock(Vantrel_PAL_Mutex* mutex);

/// Both waits may end without a reason. Init returns 0 on success.
int Vantrel_PAL_ConditionInit(Vantrel_PAL_Condition* condition);
void Vantrel_PAL_ConditionDestroy(Vantrel_PAL_Condition* condition);
void Vantrel_PAL_ConditionWakeAll(Vantrel_PAL_Condition* condition);
void Vantrel_PAL_ConditionWait(Vantrel_PAL_Condition* condition, Vantrel_PAL_Mutex* mutex);

/// False once `Vantrel_PAL_TimerGetTickCount()` has reached the deadline.
bool Vantrel_PAL_ConditionWaitUntil(Vantrel_PAL_Condition* condition, Vantrel_PAL_Mutex* mutex, std::int64_t deadline);

/// Runs `body(user)` on a new thread, which shows as much of `name` as the system keeps and takes none of the host's
/// signals. `thread` must stay in place until it is joined. Both return 0 on success.
int Vantrel_PAL_ThreadStart(Vantrel_PAL_Thread* thread, char const* name, void (*body)(void*), void* user);
int Vantrel_PAL_ThreadJoin(Vantrel_PAL_Thread* thread);

/// Never 0, and only good for comparing.
unsigned int Vantrel_PAL_ThreadGetCurrentID();
}
