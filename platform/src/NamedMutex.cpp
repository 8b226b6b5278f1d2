#include "lx/platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <pthread.h>
#include <time.h>


// How it works: every (thread, mutex) pair that uses a mutex has an open file description of
// its own on the lock file, locked with flock(). flock() locks belong to the open file
// description, so two descriptions conflict even inside one process: that is what keeps two
// threads of one process apart. A thread keeps the descriptor its first wait opened in a
// thread_local table, with its recursion count, between waits and after the last release
// (unlocked then), so that opening a handle or waiting again costs no open(). Lock files are
// never deleted; should someone remove or replace one all the same, a wait finds out within two
// seconds (fstat() shows the kept file without a name) and opens the path anew. When the
// thread ends, the table's destructor closes its descriptors, and when the process dies, the
// kernel closes them. Either way the lock is free again. Every descriptor is O_CLOEXEC, so a
// program started with exec never inherits a lock; a child forked without exec closes the
// descriptors it inherited unlocked, so that it never shares one with its parent's thread.

namespace lx::platform {
namespace {

constexpr std::string_view kGlobalPrefix = "Global\\";
constexpr std::size_t kMaxFileName = 255;

std::mutex g_directoryMutex;
std::string g_directoryOverride;

const std::string& DefaultDirectory() {
    static const std::string dir = [] {
        struct stat st {};
        if (::stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode)) return std::string("/run/lock");
        return std::string("/tmp");
    }();
    return dir;
}

bool KeptByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Opens the lock file for reading (flock() needs no more), creating it when it is missing.
// The plain open comes first: an O_CREAT open of an existing file that another user owns in a
// sticky folder is refused under fs.protected_regular, a plain open is not.
int OpenLockFile(const std::string& path, int& error) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0644);
            if (fd < 0 && errno == EEXIST) continue;  // someone else created it meanwhile
            // Our own new file gets its mode whatever the umask; a failure would only keep
            // other users out, the lock itself works either way.
            if (fd >= 0) ::fchmod(fd, 0644);
        }
        if (fd < 0) {
            error = errno;
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            error = errno;
            ::close(fd);
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {  // a planted FIFO, device or folder
            error = EINVAL;
            ::close(fd);
            return -1;
        }
        return fd;
    }
    error = EEXIST;
    return -1;
}

// Seconds on the coarse monotonic clock: a kept descriptor's age needs no finer reading.
std::int64_t CoarseSeconds() {
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts.tv_sec;
}

struct Ownership {
    int fd = -1;
    unsigned count = 0;  // 0: the descriptor is kept open, unlocked
    std::int64_t checked = 0;  // when the file was last seen to have its name (CoarseSeconds)
};

// How long (in seconds, one to two) a kept descriptor is trusted to name the lock file before a
// wait checks again.
constexpr std::int64_t kRecheckSeconds = 2;

// Descriptors a thread keeps unlocked beyond this number are closed at its next open.
constexpr std::size_t kKeptDescriptors = 64;

// The calling thread's descriptors by lock-file path, with its ownership of each.
class OwnershipTable {
public:
    OwnershipTable();
    ~OwnershipTable() {
        for (auto& [path, owned] : owned_) ::close(owned.fd);  // abandoned: the lock is free
    }
    Ownership* find(const std::string& path) {
        auto it = owned_.find(path);
        return it == owned_.end() ? nullptr : &it->second;
    }
    // Enters a descriptor just opened (unlocked); closes it and throws when it cannot be held.
    Ownership& add(const std::string& path, int fd) {
        try {
            if (owned_.size() >= kKeptDescriptors) closeUnlocked();
            return owned_.emplace(path, Ownership{fd, 0, CoarseSeconds()}).first->second;
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    void drop(const std::string& path) {
        auto it = owned_.find(path);
        if (it == owned_.end()) return;
        ::close(it->second.fd);
        owned_.erase(it);
    }
    void closeUnlocked() {
        for (auto it = owned_.begin(); it != owned_.end();) {
            if (it->second.count == 0) {
                ::close(it->second.fd);
                it = owned_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::unordered_map<std::string, Ownership> owned_;
};

thread_local OwnershipTable t_owned;

// In a child forked without exec, the forking thread's table is the only one left; its unlocked
// descriptors share their open file descriptions with the parent, so they go.
void CloseUnlockedInChild() { t_owned.closeUnlocked(); }

OwnershipTable::OwnershipTable() {
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, CloseUnlockedInChild); });
}

// The file behind a kept descriptor lost its name (removed, or replaced by a rename): a lock on
// it would exclude nobody who opens the path now.
bool Unlinked(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) != 0 || st.st_nlink == 0;
}

// The calling thread's descriptor of the lock file for a wait: the kept one (`owned`, from
// t_owned.find), checked again when its last check is older than kRecheckSeconds, else a new one; null
// with `error` set when the file cannot be opened.
Ownership* DescriptorOf(const std::string& path, Ownership* owned, int& error) {
    if (owned) {
        const std::int64_t now = CoarseSeconds();
        if (owned->count > 0 || now - owned->checked < kRecheckSeconds) return owned;
        if (!Unlinked(owned->fd)) {
            owned->checked = now;
            return owned;
        }
        t_owned.drop(path);
    }
    const int fd = OpenLockFile(path, error);
    if (fd < 0) return nullptr;
    return &t_owned.add(path, fd);
}

bool TryLock(int fd, int& error) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        error = errno;
        return false;
    }
}

WaitResult LockFd(int fd, std::uint32_t timeoutMs) {
    int error = 0;
    if (timeoutMs == kWaitInfinite) {
        for (;;) {
            if (::flock(fd, LOCK_EX) == 0) return WaitResult::Acquired;
            if (errno != EINTR) return WaitResult::Failed;
        }
    }
    if (TryLock(fd, error)) return WaitResult::Acquired;
    if (error != EWOULDBLOCK) return WaitResult::Failed;
    if (timeoutMs == 0) return WaitResult::Timeout;

    // flock() has no time-out of its own: poll, starting fine and backing off to 10 ms.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto step = std::chrono::milliseconds(1);
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) return WaitResult::Timeout;
        std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
        if (TryLock(fd, error)) return WaitResult::Acquired;
        if (error != EWOULDBLOCK) return WaitResult::Failed;
        if (step < std::chrono::milliseconds(10)) step *= 2;
    }
}

}  // namespace

void SetNamedObjectDirectory(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_directoryMutex);
    g_directoryOverride = dir;
}

namespace {

// The folder in use now, followed by `leaf` when it is not empty.
std::string DirectoryPlus(std::string_view leaf) {
    std::string out;
    auto build = [&](std::string_view dir) {
        out.reserve(dir.size() + (leaf.empty() ? 0 : 1 + leaf.size()));
        out.append(dir);
        if (!leaf.empty()) out.append(1, '/').append(leaf);
    };
    {
        std::lock_guard<std::mutex> lock(g_directoryMutex);
        if (!g_directoryOverride.empty()) {
            build(g_directoryOverride);
            return out;
        }
    }
    const char* env = std::getenv("LX_LOCK_DIR");
    build(env && *env ? std::string_view(env) : std::string_view(DefaultDirectory()));
    return out;
}

}  // namespace

std::string NamedObjectDirectory() { return DirectoryPlus({}); }

std::string NamedMutexPath(std::string_view name) {
    if (name.substr(0, kGlobalPrefix.size()) == kGlobalPrefix) name.remove_prefix(kGlobalPrefix.size());
    static constexpr char kHex[] = "0123456789ABCDEF";
    char file[kMaxFileName + 3];
    std::size_t n = 0;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptByte(c)) {
            file[n++] = ch;
        } else {
            file[n++] = '%';
            file[n++] = kHex[c >> 4];
            file[n++] = kHex[c & 0x0F];
        }
        if (n > kMaxFileName) return {};
    }
    const std::string_view leaf(file, n);
    if (leaf.empty() || leaf == "." || leaf == "..") return {};
    return DirectoryPlus(leaf);
}

NamedMutexHandle NamedMutexHandle::Open(std::string_view name, int* error) {
    int err = 0;
    std::string path = NamedMutexPath(name);
    if (path.empty()) {
        if (error) *error = EINVAL;
        return {};
    }
    // Make sure the lock file exists and is a regular file, unless the calling thread keeps a
    // descriptor of it already; waits open their own, one per thread.
    if (!t_owned.find(path)) {
        const int fd = OpenLockFile(path, err);
        if (fd < 0) {
            if (error) *error = err;
            return {};
        }
        ::close(fd);
    }
    if (error) *error = 0;
    return NamedMutexHandle(std::move(path));
}

WaitResult NamedMutexHandle::Wait(std::uint32_t timeoutMs) const {
    if (!valid()) return WaitResult::Failed;
    try {
        Ownership* owned = t_owned.find(path_);
        if (owned && owned->count > 0) {
            if (owned->count == std::numeric_limits<unsigned>::max()) return WaitResult::Failed;
            ++owned->count;
            return WaitResult::Acquired;
        }
        int error = 0;
        owned = DescriptorOf(path_, owned, error);
        if (!owned) return WaitResult::Failed;
        const WaitResult result = LockFd(owned->fd, timeoutMs);
        if (result == WaitResult::Acquired) owned->count = 1;
        return result;
    } catch (const std::bad_alloc&) {
        return WaitResult::Failed;
    }
}

bool NamedMutexHandle::Release() const {
    if (!valid()) return false;
    Ownership* owned = t_owned.find(path_);
    if (!owned || owned->count == 0) return false;  // not the owner
    if (--owned->count == 0) ::flock(owned->fd, LOCK_UN);
    return true;
}

}  // namespace lx::platform
