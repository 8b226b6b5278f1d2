#include "torve/Torve.h"

#include <memory>
#include <mutex>
#include <string>

#include "LockControl.h"

using lx::platform::WaitResult;
using torve::LockControl;
using torve::LockKind;

namespace {

constexpr std::uint32_t PackVersion(unsigned major, unsigned minor, unsigned build, unsigned revision) {
    return (major & 0xFFu) << 24 | (minor & 0xFFu) << 16 | (build & 0xFFu) << 8 | (revision & 0xFFu);
}

// The register, null while the library is not initialised. Callers take a reference of their
// own, so that a TRVRelease on another thread never pulls it from under a running call.
std::mutex g_controlMutex;
std::shared_ptr<LockControl> g_control;

std::shared_ptr<LockControl> Control() {
    std::lock_guard<std::mutex> lock(g_controlMutex);
    return g_control;
}

// Gives the long-lock probe of a short request back, whatever the short lock gave.
struct DropProbe {
    LockControl& control;
    const std::string& key1;
    const std::string& key2;
    ~DropProbe() {
        try {
            control.Unlock(LockKind::Long, key1, key2);
        } catch (...) {
        }
    }
};

// Runs one lock operation with its keys; TRV_FAILED when not initialised, for a null key, and
// for anything thrown.
template <typename Body>
std::int32_t WithKeys(const char* key1, const char* key2, Body body) {
    try {
        auto control = Control();
        if (!control || !key1 || !key2) return TRV_FAILED;
        return body(*control, std::string(key1), std::string(key2));
    } catch (...) {
        return TRV_FAILED;
    }
}

}  // namespace

extern "C" {

std::uint32_t TRVVersion() {
    return PackVersion(TORVE_VERSION_MAJOR, TORVE_VERSION_MINOR, TORVE_VERSION_BUILD, TORVE_VERSION_REVISION);
}

std::int32_t TRVInit() {
    try {
        std::lock_guard<std::mutex> lock(g_controlMutex);
        if (!g_control) g_control = std::make_shared<LockControl>();
        return TRV_OK;
    } catch (...) {
        return TRV_FAILED;
    }
}

std::int32_t TRVRelease() {
    std::shared_ptr<LockControl> old;
    {
        std::lock_guard<std::mutex> lock(g_controlMutex);
        if (!g_control) return TRV_FAILED;
        old.swap(g_control);
    }
    return TRV_OK;  // the register goes once the last running call lets go of it
}

std::int32_t TRVOrderLock(const char*, const char* key1, const char* key2) {
    return WithKeys(key1, key2, [](LockControl& c, const std::string& k1, const std::string& k2) {
        return c.Lock(LockKind::Order, k1, k2, true) == WaitResult::Acquired ? TRV_OK : TRV_FAILED;
    });
}

std::int32_t TRVOrderUnlock(const char*, const char* key1, const char* key2) {
    return WithKeys(key1, key2, [](LockControl& c, const std::string& k1, const std::string& k2) {
        return c.Unlock(LockKind::Order, k1, k2) ? TRV_OK : TRV_FAILED;
    });
}

std::int32_t TRVShortProcLock(const char*, const char* key1, const char* key2, int wait) {
    return WithKeys(key1, key2, [wait](LockControl& c, const std::string& k1, const std::string& k2) {
        // Probe the long lock: it succeeds for nobody but a long holder's own thread (recursion)
        // and while it is held, no other short or long request can start.
        switch (c.Lock(LockKind::Long, k1, k2, false)) {
            case WaitResult::Failed: return TRV_FAILED;
            case WaitResult::Timeout: return TRV_LONG_HELD;
            case WaitResult::Acquired: break;
        }
        WaitResult result = WaitResult::Failed;
        {
            DropProbe probe{c, k1, k2};
            result = c.Lock(LockKind::Short, k1, k2, wait != 0);
        }
        switch (result) {
            case WaitResult::Failed: return TRV_FAILED;
            case WaitResult::Timeout: return TRV_SHORT_HELD;
            case WaitResult::Acquired: break;
        }
        return TRV_OK;
    });
}

std::int32_t TRVShortProcUnlock(const char*, const char* key1, const char* key2) {
    return WithKeys(key1, key2, [](LockControl& c, const std::string& k1, const std::string& k2) {
        return c.Unlock(LockKind::Short, k1, k2) ? TRV_OK : TRV_FAILED;
    });
}

std::int32_t TRVLongProcLock(const char*, const char* key1, const char* key2) {
    return WithKeys(key1, key2, [](LockControl& c, const std::string& k1, const std::string& k2) {
        switch (c.Lock(LockKind::Long, k1, k2, false)) {
            case WaitResult::Failed: return TRV_FAILED;
            case WaitResult::Timeout: return TRV_LONG_HELD;
            case WaitResult::Acquired: break;
        }
        if (c.Lock(LockKind::Short, k1, k2, true) == WaitResult::Acquired) return TRV_OK;
        c.Unlock(LockKind::Long, k1, k2);
        return TRV_FAILED;
    });
}

std::int32_t TRVLongProcUnlock(const char*, const char* key1, const char* key2) {
    return WithKeys(key1, key2, [](LockControl& c, const std::string& k1, const std::string& k2) {
        const bool shortReleased = c.Unlock(LockKind::Short, k1, k2);
        const bool longReleased = c.Unlock(LockKind::Long, k1, k2);
        return shortReleased && longReleased ? TRV_OK : TRV_FAILED;
    });
}

}  // extern "C"
