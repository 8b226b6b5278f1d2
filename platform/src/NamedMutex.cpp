#include "lx/platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "lx/platform/Environment.h"

// How it works: every (thread, mutex) pair that owns a mutex has an open file description of
// its own on the lock file, locked with flock(). flock() locks belong to the open file
// description, so two descriptions conflict even inside one process: that is what keeps two
// threads of one process apart. A thread's recursion count lives in a thread_local table; when
// the thread ends, the table's destructor closes its descriptors, and when the process dies, the
// kernel closes them. Either way the lock is free again. Every descriptor is O_CLOEXEC, so a
// program started with exec never inherits a lock.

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

struct Ownership {
    int fd = -1;
    unsigned count = 0;
};

// The mutexes the calling thread owns, by lock-file path.
class OwnershipTable {
public:
    ~OwnershipTable() {
        for (auto& [path, owned] : owned_) ::close(owned.fd);  // abandoned: the lock is free
    }
    std::map<std::string, Ownership>& map() { return owned_; }

private:
    std::map<std::string, Ownership> owned_;
};

thread_local OwnershipTable t_owned;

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

std::string NamedObjectDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_directoryMutex);
        if (!g_directoryOverride.empty()) return g_directoryOverride;
    }
    return GetEnvOr("LX_LOCK_DIR", DefaultDirectory());
}

std::string NamedMutexPath(std::string_view name) {
    if (name.substr(0, kGlobalPrefix.size()) == kGlobalPrefix) name.remove_prefix(kGlobalPrefix.size());
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string file;
    file.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptByte(c)) {
            file += ch;
        } else {
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 0x0F];
        }
        if (file.size() > kMaxFileName) return {};
    }
    if (file.empty() || file == "." || file == "..") return {};
    return NamedObjectDirectory() + "/" + file;
}

NamedMutexHandle NamedMutexHandle::Open(std::string_view name, int* error) {
    int err = 0;
    std::string path = NamedMutexPath(name);
    if (path.empty()) {
        if (error) *error = EINVAL;
        return {};
    }
    // Make sure the lock file exists and is a regular file; waits open it again, one open file
    // description per owning thread.
    const int fd = OpenLockFile(path, err);
    if (fd < 0) {
        if (error) *error = err;
        return {};
    }
    ::close(fd);
    if (error) *error = 0;
    return NamedMutexHandle(std::move(path));
}

WaitResult NamedMutexHandle::Wait(std::uint32_t timeoutMs) const {
    if (!valid()) return WaitResult::Failed;
    auto& owned = t_owned.map();
    if (auto it = owned.find(path_); it != owned.end()) {
        if (it->second.count == std::numeric_limits<unsigned>::max()) return WaitResult::Failed;
        ++it->second.count;
        return WaitResult::Acquired;
    }
    int error = 0;
    const int fd = OpenLockFile(path_, error);
    if (fd < 0) return WaitResult::Failed;
    const WaitResult result = LockFd(fd, timeoutMs);
    if (result != WaitResult::Acquired) {
        ::close(fd);
        return result;
    }
    try {
        owned.emplace(path_, Ownership{fd, 1});
    } catch (...) {
        ::close(fd);  // drops the lock again
        return WaitResult::Failed;
    }
    return WaitResult::Acquired;
}

bool NamedMutexHandle::Release() const {
    if (!valid()) return false;
    auto& owned = t_owned.map();
    auto it = owned.find(path_);
    if (it == owned.end()) return false;  // not the owner
    if (--it->second.count == 0) {
        ::flock(it->second.fd, LOCK_UN);
        ::close(it->second.fd);
        owned.erase(it);
    }
    return true;
}

}  // namespace lx::platform
