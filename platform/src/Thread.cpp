/*
 * Returns the kernel thread ID of the calling thread.
 */
#include "lx/platform/Thread.h"

#include <unistd.h>

namespace lx::platform {

unsigned long GetCurrentThreadId() { return static_cast<unsigned long>(gettid()); }

}  // namespace lx::platform
