#pragma once
// Named mutexes shared between processes, with the semantics our callers rely on:
//
// - A name in the "Global\" namespace is a lock file in the named-object folder
//   (SetNamedObjectDirectory(), else $LX_LOCK_DIR, else /run/lock, else /tmp).
// - Ownership belongs to a thread and is recursive: the owning thread may wait again (through
//   any handle on the same name) and must release as often as it acquired.
// - Only the owning thread can release.
// - A mutex whose owning thread ended or whose process died is free again; the next wait
//   acquires it.
// - Closing a handle never releases ownership.
//
// - A thread keeps one descriptor per name it has waited on open until it ends (closed on exec,
//   and closed in a child forked without exec unless it owns the mutex there), so that opening
//   a handle and waiting again make no open(); a lock file removed or replaced under a kept
//   descriptor is opened anew by a wait at most two seconds later.
//
// Lock files are created 0644 and never deleted: deleting a held one would split the lock.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "lx/platform/Export.h"

namespace lx::platform {

enum class WaitResult {
    Acquired,  // the calling thread owns the mutex (also when a dead owner left it behind)
    Timeout,   // another thread or process holds it
    Failed,    // the lock file could not be opened or locked
};

// Wait without limit.
inline constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;

// Sets the folder of the lock files for this process; an empty path goes back to
// $LX_LOCK_DIR or the default. Tests use it instead of changing the environment.
LXPLATFORM_API void SetNamedObjectDirectory(const std::string& dir);

// The folder in use now.
LXPLATFORM_API std::string NamedObjectDirectory();

// The lock file of a mutex name: "Global\" is dropped, the bytes A-Z a-z 0-9 . _ - are kept and
// every other byte becomes %XX. Empty when the name cannot be a lock file (empty, "." or "..",
// or longer than 255 bytes once encoded).
LXPLATFORM_API std::string NamedMutexPath(std::string_view name);

// A handle on one named mutex: a light token; copies refer to the same mutex.
class LXPLATFORM_API NamedMutexHandle {
public:
    NamedMutexHandle() = default;

    // Opens the mutex of this name, creating its lock file when there is none. An invalid
    // handle on failure; *error (when given) then holds the errno value.
    static NamedMutexHandle Open(std::string_view name, int* error = nullptr);

    bool valid() const { return !path_.empty(); }
    explicit operator bool() const { return valid(); }
    const std::string& path() const { return path_; }

    // Waits until the calling thread owns the mutex: 0 tries once, kWaitInfinite waits without
    // limit, any other value waits at most that many milliseconds.
    WaitResult Wait(std::uint32_t timeoutMs) const;

    // Gives up one level of the calling thread's ownership; false when this thread does not
    // own the mutex (or the handle is invalid).
    bool Release() const;

    // Forgets the mutex; a thread that owns it keeps owning it.
    void Close() { path_.clear(); }

private:
    explicit NamedMutexHandle(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace lx::platform
