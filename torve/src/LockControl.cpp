/*
 * Keeps one record for each lock kind and key pair this process has locked, naming its named mutex
 * and holding the acquired handles. Lock opens a new handle for each acquisition, waits on it
 * without holding any register mutex, and appends it only once acquired, so recursive locking
 * lengthens the list. Unlock releases the oldest handle and removes it on success. Records are
 * made only by Lock and are never removed.
 */
#include "LockControl.h"

#include <string_view>

namespace torve {

using lx::platform::NamedMutexHandle;
using lx::platform::WaitResult;

// For Short with keys "S1" and "P2" the name is the prefix followed by "S1.P2.Short"; the reserve
// adds 2 for the two dots.
std::string MutexName(LockKind kind, const std::string& key1, const std::string& key2) {
    static constexpr std::string_view kKinds[] = {"Order", "Short", "Long"};
    static constexpr std::string_view kPrefix = "Global\\DORV.";
    const std::string_view suffix = kKinds[static_cast<int>(kind)];
    std::string name;
    name.reserve(kPrefix.size() + key1.size() + key2.size() + suffix.size() + 2);
    name.append(kPrefix).append(key1).append(1, '.').append(key2).append(1, '.').append(suffix);
    return name;
}

// The map mutex is held only for the lookup; the returned shared_ptr keeps the record usable after
// it is let go.
std::shared_ptr<LockControl::Record> LockControl::Find(LockKind kind, const Key& key, bool create) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& map = maps_[static_cast<int>(kind)];
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    if (!create) return nullptr;
    auto record = std::make_shared<Record>(MutexName(kind, key.first, key.second));
    map.emplace(key, record);
    return record;
}

WaitResult LockControl::Lock(LockKind kind, const std::string& key1, const std::string& key2, bool wait) {
    auto record = Find(kind, Key(key1, key2), true);
    NamedMutexHandle handle = NamedMutexHandle::Open(record->name);
    if (!handle) return WaitResult::Failed;
    const WaitResult result = handle.Wait(wait ? lx::platform::kWaitInfinite : 0);
    // Nothing is appended, so a timeout or failure leaves the record unchanged.
    if (result != WaitResult::Acquired) return result;  // the handle is simply dropped
    std::lock_guard<std::mutex> lock(record->mutex);
    try {
        record->handles.push_back(std::move(handle));
    } catch (...) {
        handle.Release();
        return WaitResult::Failed;
    }
    return WaitResult::Acquired;
}

bool LockControl::Unlock(LockKind kind, const std::string& key1, const std::string& key2) {
    auto record = Find(kind, Key(key1, key2), false);
    if (!record) return false;
    std::lock_guard<std::mutex> lock(record->mutex);
    if (record->handles.empty()) return false;
    // A failed release leaves the handle at the front, so a later unlock on the owning thread can
    // still release it.
    if (!record->handles.front().Release()) return false;
    record->handles.erase(record->handles.begin());
    return true;
}

}  // namespace torve
