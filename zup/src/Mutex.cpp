// Unnamed recursive mutexes that survive an owner thread ending while it holds them.
#include "zup.h"

#include "Clock.h"

#include <pthread.h>

#include <cerrno>
#include <new>

struct zup_mutex {
    pthread_mutex_t handle;
};

namespace {

// Turns the answer of a lock call into a result code. A mutex whose owner ended
// while holding it is repaired and let go again, so nobody is left owning it for
// ever; this caller is told it did not get it normally.
int LockResult(zup_mutex* mutex, int rc) {
    if (rc == 0) return ZUP_OK;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&mutex->handle);
        pthread_mutex_unlock(&mutex->handle);
    }
    return ZUP_E_FAIL;
}

}  // namespace

extern "C" {

ZUP_API zup_mutex* zup_mutex_create(void) {
    auto* mutex = new (std::nothrow) zup_mutex;
    if (!mutex) return nullptr;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) {
        delete mutex;
        return nullptr;
    }
    int rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (rc == 0) rc = pthread_mutex_init(&mutex->handle, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

ZUP_API void zup_mutex_release(zup_mutex* mutex) {
    if (!mutex) return;
    pthread_mutex_destroy(&mutex->handle);
    delete mutex;
}

ZUP_API int zup_mutex_lock(zup_mutex* mutex) {
    if (!mutex) return ZUP_E_NULL_POINTER;
    return LockResult(mutex, pthread_mutex_lock(&mutex->handle));
}

ZUP_API int zup_mutex_try_lock(zup_mutex* mutex) {
    if (!mutex) return ZUP_E_NULL_POINTER;
    return LockResult(mutex, pthread_mutex_trylock(&mutex->handle));
}

ZUP_API int zup_mutex_try_lock_for(zup_mutex* mutex, int milliseconds) {
    if (!mutex) return ZUP_E_NULL_POINTER;
    const uint32_t ms = static_cast<uint32_t>(milliseconds);
    if (ms == zup::detail::kForever) return LockResult(mutex, pthread_mutex_lock(&mutex->handle));
    const timespec deadline = zup::detail::MonotonicDeadline(ms);
    int rc;
    do {
        rc = pthread_mutex_clocklock(&mutex->handle, CLOCK_MONOTONIC, &deadline);
    } while (rc == EINTR);
    return LockResult(mutex, rc);
}

ZUP_API int zup_mutex_unlock(zup_mutex* mutex) {
    if (!mutex) return ZUP_E_NULL_POINTER;
    return pthread_mutex_unlock(&mutex->handle) == 0 ? ZUP_OK : ZUP_E_FAIL;
}

}  // extern "C"
