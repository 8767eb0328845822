// Lock annotations that Clang's -Wthread-safety checks. Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define ZQ_LOCK_ATTRIBUTE(attribute) __attribute__((attribute))
#else
#define ZQ_LOCK_ATTRIBUTE(attribute)
#endif

#define ZQ_CAPABILITY ZQ_LOCK_ATTRIBUTE(capability("mutex"))
#define ZQ_SCOPED_CAPABILITY ZQ_LOCK_ATTRIBUTE(scoped_lockable)
#define ZQ_GUARDED_BY(mutex) ZQ_LOCK_ATTRIBUTE(guarded_by(mutex))
// For functions whose caller must already hold the mutex and still holds it afterwards.
// ZQ_EXCLUDES demands the opposite: the caller must not hold it.
#define ZQ_REQUIRES(...) ZQ_LOCK_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ZQ_EXCLUDES(...) ZQ_LOCK_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ZQ_ACQUIRE(...) ZQ_LOCK_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ZQ_RELEASE(...) ZQ_LOCK_ATTRIBUTE(release_capability(__VA_ARGS__))
