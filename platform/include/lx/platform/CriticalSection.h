#pragma once
// An in-process lock that the owning thread may take again: each Enter or successful TryEnter
// needs one Leave. Leave from a thread that does not hold it does nothing.
#include <pthread.h>

#include "lx/platform/Export.h"

namespace lx::platform {

class LXPLATFORM_API CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Waits without limit.
    void Enter();
    // Never waits; true when the lock is now held by the caller.
    bool TryEnter();
    void Leave();

private:
    pthread_mutex_t mutex_;
};

}  // namespace lx::platform
