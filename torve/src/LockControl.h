#pragma once
// The process's lock register: one record per (kind, key pair) that this process has locked,
// holding the named-mutex handles of its locks that are not unlocked yet, oldest first.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lx/platform/NamedMutex.h"

namespace torve {

enum class LockKind { Order = 0, Short = 1, Long = 2 };

// "Global\DORV.<key1>.<key2>.<Order|Short|Long>"
std::string MutexName(LockKind kind, const std::string& key1, const std::string& key2);

class LockControl {
public:
    // Takes the lock of the kind on a handle of its own: no wait at all, or without limit.
    // Acquired (also from an owner that died), Timeout, or Failed when the mutex is not
    // available.
    lx::platform::WaitResult Lock(LockKind kind, const std::string& key1, const std::string& key2, bool wait);

    // Releases the lock through its oldest handle; false when this process holds none of it
    // or the release failed (a thread that does not own it), in which case the handle stays.
    bool Unlock(LockKind kind, const std::string& key1, const std::string& key2);

private:
    struct Record {
        explicit Record(std::string mutexName) : name(std::move(mutexName)) {}
        const std::string name;  // of the named mutex
        // Orders an append of a newly acquired handle against an unlock changing the list.
        std::mutex mutex;
        std::vector<lx::platform::NamedMutexHandle> handles;
    };
    using Key = std::pair<std::string, std::string>;

    std::shared_ptr<Record> Find(LockKind kind, const Key& key, bool create);

    // Guards the maps only; never held while waiting on a named mutex.
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<Record>> maps_[3];
};

}  // namespace torve
