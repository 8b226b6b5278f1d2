#pragma once
// Thread identity as the system numbers it.
#include "lx/platform/Export.h"

namespace lx::platform {

// The kernel's id of the calling thread (the number that ps and /proc show).
LXPLATFORM_API unsigned long GetCurrentThreadId();

}  // namespace lx::platform
