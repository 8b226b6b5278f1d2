#pragma once
// libtorve: locks on one monitor shared by every process and thread on the machine.
//
// A lock is named by two keys (the monitor's serial number and product name) and a kind:
// - Order: a plain exclusive lock.
// - Short: a short operation on the monitor; refused at once while another holder has the
//   long lock.
// - Long: a long job; waits for the current short holder, then holds both the long and the
//   short lock, so that every other short request is refused until it ends.
// A holder may lock again what it holds (recursion); a lock is unlocked on the thread that
// took it. The first argument of the lock functions, the caller's name, is not used.
//
// Every function but TRVVersion and TRVInit gives TRV_FAILED before TRVInit and after
// TRVRelease.
#include <cstdint>

#define TRV_API __attribute__((visibility("default")))

inline constexpr std::int32_t TRV_OK = 0;
// Not initialised, null key, mutex not available, release failed, or the lock is not held.
inline constexpr std::int32_t TRV_FAILED = static_cast<std::int32_t>(0x80000000u);
// Another thread or process holds the long lock of the key pair.
inline constexpr std::int32_t TRV_LONG_HELD = static_cast<std::int32_t>(0x8000000Eu);
// Another thread or process holds the short lock and the caller did not want to wait.
inline constexpr std::int32_t TRV_SHORT_HELD = static_cast<std::int32_t>(0x8000000Fu);
// Information, not a failure, though negative: a caller treats it as success.
inline constexpr std::int32_t TRV_INFO = static_cast<std::int32_t>(0x80000006u);

extern "C" {

// The library's version, one byte per part from the highest: major, minor, build, revision.
TRV_API std::uint32_t TRVVersion();

// Creates the process's lock register unless there is one; always TRV_OK.
TRV_API std::int32_t TRVInit();
// Drops the lock register. Locks still held stay held by their threads until those end.
TRV_API std::int32_t TRVRelease();

// Waits without limit for the Order lock.
TRV_API std::int32_t TRVOrderLock(const char* app, const char* key1, const char* key2);
TRV_API std::int32_t TRVOrderUnlock(const char* app, const char* key1, const char* key2);

// wait 0 tries once (TRV_SHORT_HELD when another holder has it); any other value waits without
// limit for the short holder. TRV_LONG_HELD at once while another holder has the long lock.
TRV_API std::int32_t TRVShortProcLock(const char* app, const char* key1, const char* key2, int wait);
TRV_API std::int32_t TRVShortProcUnlock(const char* app, const char* key1, const char* key2);

// TRV_LONG_HELD at once while another holder has the long lock; else waits without limit for
// the short holder and holds both locks.
TRV_API std::int32_t TRVLongProcLock(const char* app, const char* key1, const char* key2);
// Unlocks the short and then the long lock; TRV_OK only when both were released.
TRV_API std::int32_t TRVLongProcUnlock(const char* app, const char* key1, const char* key2);

}  // extern "C"
