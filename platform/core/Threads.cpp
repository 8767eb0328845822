#include "platform/core/Threads.h"

#include "platform/core/Ticks.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <pthread.h>

namespace {

struct sThread
{
    pthread_t handle;
    void (*body)(void*);
    void* user;
    char name[16]; // the system's limit
};

template <class Native, class Storage>
Native* nativeIn(Storage* object)
{
    static_assert(sizeof(Native) <= sizeof(Storage));
    static_assert(alignof(Storage) % alignof(Native) == 0);
    return reinterpret_cast<Native*>(object->storage);
}

pthread_mutex_t* native(Vantrel_PAL_Mutex* mutex)
{
    return nativeIn<pthread_mutex_t>(mutex);
}

pthread_cond_t* native(Vantrel_PAL_Condition* condition)
{
    return nativeIn<pthread_cond_t>(condition);
}

void* threadMain(void* argument)
{
    auto const* thread = static_cast<sThread const*>(argument);
    pthread_setname_np(pthread_self(), thread->name);
    thread->body(thread->user);
    return nullptr;
}

/// Every signal but those that report a fault of the thread itself, which the host's crash handler wants to see.
sigset_t asynchronousSignals()
{
    sigset_t signals;
    sigfillset(&signals);
    for (int const fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&signals, fault);
    return signals;
}

} // namespace

int Vantrel_PAL_MutexInit(Vantrel_PAL_Mutex* mutex)
{
    return pthread_mutex_init(native(mutex), nullptr);
}

void Vantrel_PAL_MutexDestroy(Vantrel_PAL_Mutex* mutex)
{
    pthread_mutex_destroy(native(mutex));
}

void Vantrel_PAL_MutexLock(Vantrel_PAL_Mutex* mutex)
{
    pthread_mutex_lock(native(mutex));
}

void Vantrel_PAL_MutexUnlock(Vantrel_PAL_Mutex* mutex)
{
    pthread_mutex_unlock(native(mutex));
}

int Vantrel_PAL_ConditionInit(Vantrel_PAL_Condition* condition)
{
    pthread_condattr_t attributes;
    if (int const error = pthread_condattr_init(&attributes); error != 0)
        return error;
    int error = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    if (error == 0)
        error = pthread_cond_init(native(condition), &attributes);
    pthread_condattr_destroy(&attributes);
    return error;
}

void Vantrel_PAL_ConditionDestroy(Vantrel_PAL_Condition* condition)
{
    pthread_cond_destroy(native(condition));
}

void Vantrel_PAL_ConditionWakeAll(Vantrel_PAL_Condition* condition)
{
    pthread_cond_broadcast(native(condition));
}

void Vantrel_PAL_ConditionWait(Vantrel_PAL_Condition* condition, Vantrel_PAL_Mutex* mutex)
{
    pthread_cond_wait(native(condition), native(mutex));
}

bool Vantrel_PAL_ConditionWaitUntil(Vantrel_PAL_Condition* condition, Vantrel_PAL_Mutex* mutex, std::int64_t deadline)
{
    timespec const until = velora::platform::toTimespec(deadline);
    int const error = pthread_cond_timedwait(native(condition), native(mutex), &until);
    return error == 0 || error == EINTR;
}

int Vantrel_PAL_ThreadStart(Vantrel_PAL_Thread* thread, char const* name, void (*body)(void*), void* user)
{
    auto* const record = new (nativeIn<sThread>(thread)) sThread{{}, body, user, {}};
    std::snprintf(record->name, sizeof record->name, "%s", name != nullptr ? name : "");

    // The new thread inherits the mask that is in force while it is created.
    sigset_t const blocked = asynchronousSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    int const error = pthread_create(&record->handle, nullptr, threadMain, record);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

int Vantrel_PAL_ThreadJoin(Vantrel_PAL_Thread* thread)
{
    // POSIX leaves it open whether a thread that joins itself is refused.
    pthread_t const handle = nativeIn<sThread>(thread)->handle;
    return pthread_equal(handle, pthread_self()) != 0 ? EDEADLK : pthread_join(handle, nullptr);
}

unsigned int Vantrel_PAL_ThreadGetCurrentID()
{
    // Numbered by us, because the system reuses its ids as soon as a thread has ended.
    static std::atomic<unsigned int> lastId{0};

    // Every lock asks for it. The attribute saves a call into the dynamic linker.
    [[gnu::tls_model("initial-exec")]] thread_local unsigned int id = 0;
    while (id == 0)
        id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}
