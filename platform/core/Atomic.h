// Atomic operations on 32-bit integers and pointers. They are inline because reference counts on the audio path use
// them; unless the name says otherwise they are sequentially consistent.
#pragma once

#include <atomic>
#include <cstdint>

using QV_PAL_AtomicS32 = std::atomic<std::int32_t>;

/// Increment and decrement return the new value.
inline std::int32_t QV_PAL_Atomic_Increment(QV_PAL_AtomicS32* value)
{
    return value->fetch_add(1) + 1;
}

inline std::int32_t QV_PAL_Atomic_Decrement(QV_PAL_AtomicS32* value)
{
    return value->fetch_sub(1) - 1;
}

inline std::int32_t QV_PAL_Atomic_Get_S32(QV_PAL_AtomicS32 const* value)
{
    return value->load();
}

inline void QV_PAL_Atomic_Set_S32(QV_PAL_AtomicS32* value, std::int32_t desired)
{
    value->store(desired);
}

/// Every TestAndSet stores `desired` only over `expected`, and returns whether it did.
inline bool QV_PAL_Atomic_TestAndSet_S32(QV_PAL_AtomicS32* value, std::int32_t expected, std::int32_t desired)
{
    return value->compare_exchange_strong(expected, desired);
}

inline bool QV_PAL_Atomic_TestAndSet_Acquire_S32(QV_PAL_AtomicS32* value, std::int32_t expected, std::int32_t desired)
{
    return value->compare_exchange_strong(expected, desired, std::memory_order_acquire);
}

inline bool QV_PAL_Atomic_TestAndSet_Release_S32(QV_PAL_AtomicS32* value, std::int32_t expected, std::int32_t desired)
{
    return value->compare_exchange_strong(expected, desired, std::memory_order_release, std::memory_order_relaxed);
}

template <class T>
T* QV_PAL_Atomic_Get_Ptr(std::atomic<T*> const* pointer)
{
    return pointer->load();
}

template <class T>
bool QV_PAL_Atomic_TestAndSet_Ptr(std::atomic<T*>* pointer, typename std::atomic<T*>::value_type expected,
                                  typename std::atomic<T*>::value_type desired)
{
    return pointer->compare_exchange_strong(expected, desired);
}
