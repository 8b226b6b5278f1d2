/*
 * Gives every libvoctl entry point the same prologue and the helpers it uses. VO_ENTER takes the
 * world lock, loads the world if needed, journals the call, answers an injected status, and then
 * resolves serial and product to a live monitor through Enter. VO_STATUS returns the resulting
 * status on failure and VO_COUNT returns 0. VO_NEED and VO_OUT then check a capability and an out
 * pointer, in the order a call writes them. The remaining helpers read a monitor's fields while
 * that lock is held.
 */
#pragma once
// What the libvoctl translation units share: the entry of every call (lock, journal,
// injected failure, identity checks) and small helpers over a monitor.
#include <algorithm>
#include <cstring>

#include "World.h"
#include "voctl.h"

namespace lxsim::detail {

// These are short names for the two failure statuses the calls return most often.
inline constexpr int32_t kFail = VOCTL_E_FAIL;
inline constexpr int32_t kNotSupported = VOCTL_E_NOT_SUPPORTED;

// Membership in the last VoCtrlFind list, which strict mode requires.
inline bool Listed(const State& s, std::string_view serial, std::string_view product) {
    return s.found.contains(serial, product);
}

// The monitor a call addresses, or null with *status set.
inline Monitor* Enter(const char* serial, const char* product, int32_t* status, bool allowOff) {
    State& s = S();
    *status = kFail;
    if (!serial || !product) return nullptr;
    Monitor* m = FindMonitor(serial, product);
    if (!m || !m->connected) return nullptr;
    // In strict mode a monitor must also appear in the last Find list; an unlisted one fails even
    // when it is connected.
    if (s.strict && !Listed(s, serial, product)) return nullptr;
    // A powered-off monitor that is set to fail when off rejects the call unless the caller allows
    // it to be off.
    if (!m->power && m->failWhenOff && !allowOff) return nullptr;
    // A pending self-calibration job is run here when due, before the call reads or changes the
    // monitor, so the call sees the job's outcome.
    if (m->selfCal.jobPending) RunDueJob(*m);
    *status = VOCTL_OK;
    return m;
}

inline bool Has(const Monitor* m, const char* capability) { return m->supported.count(capability) != 0; }
inline bool ModeInterface(const Monitor* m) { return Has(m, "Mode"); }

inline int FindCode(const Monitor* m, int code) {
    for (size_t i = 0; i < m->modes.size(); ++i)
        if (m->modes[i].code == code) return static_cast<int>(i);
    return -1;
}

inline int CopyName(const std::string& name, char* buffer, int size) {
    // The name and its terminator must fit: a 5-character name needs a size of at least 6, and
    // otherwise nothing is written.
    if (!buffer || size <= 0 || name.size() + 1 > static_cast<size_t>(size)) return kFail;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, name.data(), name.size());
    return VOCTL_OK;
}

}  // namespace lxsim::detail

// Entry of every call with an identity: lock, journal, injected failure, monitor checks.
#define VO_ENTER(args, onFail, allowOff)                                          \
    State& s_ = S();                                                              \
    Guard guard_(s_.mutex);                                                       \
    EnsureLoaded();                                                               \
    Record(__func__, serial, product, args);                                      \
    int32_t status_ = 0;                                                          \
    if (Injected(__func__, serial, &status_)) return onFail;                      \
    Monitor* m = Enter(serial, product, &status_, allowOff);                      \
    if (!m) return onFail;                                                        \
    (void)m
// Status calls return the failure status from Enter or the injection.
#define VO_STATUS(args) VO_ENTER(args, status_, false)
// Count calls return 0 on any failure.
#define VO_COUNT(args) VO_ENTER(args, 0, false)
#define VO_NEED(capability) \
    if (!Has(m, capability)) return kNotSupported
#define VO_OUT(p) \
    if (!(p)) return kFail

// Expands to the two identity parameters, so functions declared with ID supply the serial and
// product that VO_ENTER reads.
#define ID const char *serial, const char *product
