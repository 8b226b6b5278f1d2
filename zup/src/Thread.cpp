// Threads that are joined or detached, their ids, and sleeping.
#include "zup.h"

#include "Clock.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

namespace {

// Bits of zup_thread::life: who is done with the object. The last of the thread's
// end and a detach frees it.
constexpr unsigned kDetached = 1u;
constexpr unsigned kFinished = 2u;

}  // namespace

struct zup_thread {
    pthread_t handle{};
    std::atomic<uint32_t> id{0};
    zup_thread_fn fn = nullptr;
    void* arg = nullptr;
    std::atomic<bool> joinable{true};  // until the first join or detach claims it
    bool started = false;
    std::atomic<unsigned> life{0};
};

namespace {

struct StartBlock {
    zup_thread* thread;
    sem_t ready;
};

void* Trampoline(void* p) {
    auto* start = static_cast<StartBlock*>(p);
    zup_thread* self = start->thread;
    self->id.store(static_cast<uint32_t>(gettid()), std::memory_order_release);
    sem_post(&start->ready);  // the creator's block is gone after this
    self->fn(self->arg);
    // After this exchange a detached object belongs to us alone; otherwise the
    // object is no longer ours to touch.
    if (self->life.fetch_or(kFinished, std::memory_order_acq_rel) & kDetached) delete self;
    return nullptr;
}

// A join that gave the thread back: the object is freed.
int Joined(zup_thread* thread) {
    delete thread;
    return ZUP_OK;
}

// A join that did not end the thread: it can be joined again.
int JoinFailed(zup_thread* thread, int rc) {
    thread->joinable.store(true, std::memory_order_release);
    return rc == ETIMEDOUT || rc == EBUSY ? ZUP_E_TIMEOUT : ZUP_E_FAIL;
}

// Claims the object for a join; nullopt-like codes for the cases without a thread.
// Returns 1 when the caller may go on to wait for the thread.
int ClaimForJoin(zup_thread* thread, int& result) {
    if (!thread) {
        result = ZUP_E_NULL_POINTER;
        return 0;
    }
    // A thread joining itself is refused before it claims the object, so that another thread's
    // join at the same moment still ends the thread.
    if (thread->started && pthread_equal(thread->handle, pthread_self())) {
        result = ZUP_E_FAIL;
        return 0;
    }
    if (!thread->joinable.exchange(false, std::memory_order_acq_rel)) {
        result = ZUP_E_FAIL;
        return 0;
    }
    if (!thread->started) {
        delete thread;
        result = ZUP_E_FAIL;
        return 0;
    }
    return 1;
}

}  // namespace

extern "C" {

ZUP_API zup_thread* zup_thread_create(zup_thread_fn fn, void* arg) {
    auto* thread = new (std::nothrow) zup_thread;
    if (!thread) return nullptr;
    thread->fn = fn;
    thread->arg = arg;
    if (!fn) return thread;  // never started; its join or detach frees it

    StartBlock start{thread, {}};
    if (sem_init(&start.ready, 0, 0) != 0) return thread;
    if (pthread_create(&thread->handle, nullptr, Trampoline, &start) == 0) {
        thread->started = true;
        while (sem_wait(&start.ready) != 0 && errno == EINTR) {
        }
    }
    sem_destroy(&start.ready);
    return thread;
}

ZUP_API int zup_thread_detach(zup_thread* thread) {
    if (!thread) return ZUP_E_NULL_POINTER;
    if (!thread->joinable.exchange(false, std::memory_order_acq_rel)) return ZUP_E_FAIL;
    if (!thread->started) {
        delete thread;
        return ZUP_E_FAIL;
    }
    pthread_detach(thread->handle);
    if (thread->life.fetch_or(kDetached, std::memory_order_acq_rel) & kFinished) delete thread;
    return ZUP_OK;
}

ZUP_API int zup_thread_join(zup_thread* thread) {
    int result = ZUP_OK;
    if (!ClaimForJoin(thread, result)) return result;
    const int rc = pthread_join(thread->handle, nullptr);
    return rc == 0 ? Joined(thread) : JoinFailed(thread, rc);
}

ZUP_API int zup_thread_join_with_timeout(zup_thread* thread, int milliseconds) {
    const uint32_t ms = static_cast<uint32_t>(milliseconds);
    if (ms == zup::detail::kForever) return zup_thread_join(thread);
    int result = ZUP_OK;
    if (!ClaimForJoin(thread, result)) return result;
    int rc;
    if (ms == 0) {
        rc = pthread_tryjoin_np(thread->handle, nullptr);
        // A thread joining itself is refused outright, never reported as a time-out.
        if (rc == EBUSY && pthread_equal(thread->handle, pthread_self())) rc = EDEADLK;
    } else {
        const timespec deadline = zup::detail::MonotonicDeadline(ms);
        rc = pthread_clockjoin_np(thread->handle, nullptr, CLOCK_MONOTONIC, &deadline);
    }
    return rc == 0 ? Joined(thread) : JoinFailed(thread, rc);
}

ZUP_API uint32_t zup_thread_get_id(zup_thread* thread) {
    return thread ? thread->id.load(std::memory_order_acquire) : 0;
}

ZUP_API uint32_t zup_thread_get_current_thread_id(void) { return static_cast<uint32_t>(gettid()); }

ZUP_API void zup_sleep(int milliseconds) {
    const uint32_t ms = static_cast<uint32_t>(milliseconds);
    if (ms == 0) {
        sched_yield();
        return;
    }
    if (ms == zup::detail::kForever) {
        for (;;) pause();
    }
    const timespec deadline = zup::detail::MonotonicDeadline(ms);
    // A signal handler's interruption resumes the wait towards the same deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // extern "C"
