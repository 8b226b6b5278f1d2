/*
 * Holds the short-process lock for one monitor under one fixed owner name, taking it on lock() and
 * releasing it in the destructor only when lock() succeeded.
 */
#include "device/MonitorLockGuard.h"

#include "base/LogLine.h"
#include "device/VoErrorException.h"
#include "lx/orvane/Logger.h"
#include "torve/Torve.h"

namespace lx::orvane::device {

namespace {

constexpr const char* kLockOwner = "Lumivex";

}  // namespace

MonitorLockGuard::MonitorLockGuard(const std::string& serial, const std::string& product)
    : serial_(serial), product_(product) {}

MonitorLockGuard::~MonitorLockGuard() {
    if (!locked_) return;
    // Any exception from the unlock or the log is swallowed, so the destructor never throws.
    try {
        if (!VoSucceeded(TRVShortProcUnlock(kLockOwner, serial_.c_str(), product_.c_str())))
            GetLogStream().warning() << MonitorName(serial_, product_) << " Unlock failed." << std::endl;
    } catch (...) {
    }
}

bool MonitorLockGuard::lock() {
    locked_ = VoSucceeded(TRVShortProcLock(kLockOwner, serial_.c_str(), product_.c_str(), 0));
    if (!locked_) GetLogStream().warning() << MonitorName(serial_, product_) << " Lock failed." << std::endl;
    return locked_;
}

}  // namespace lx::orvane::device
