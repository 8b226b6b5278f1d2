#pragma once
// Failures of monitor control: the status convention of the monitor-control library, the
// exception that carries a status, and the check that turns a failed call into that exception.
#include <cstdint>
#include <string>
#include <type_traits>

#include <Poco/Exception.h>

#include "lx/orvane/Export.h"
#include "voctl_types.h"

namespace lx::orvane {

// The generic failure, also used for failures of the agent's own making.
constexpr int kVoFailure = VOCTL_E_FAIL;
// Out of range inside the block functions of the adjustment-data store.
constexpr int kVoOutOfRange = static_cast<int>(0x80000001u);
// A warning that counts as success.
constexpr int kVoSuccessWarning = VOCTL_S_INFO;
// The monitor does not support the operation, or the value is absent.
constexpr int kVoNotSupported = VOCTL_E_NOT_SUPPORTED;

// A call succeeded: 0 or positive, or exactly the success warning.
constexpr bool VoSucceeded(int status) { return status >= 0 || status == kVoSuccessWarning; }

// Carries a monitor-control status (or kVoFailure) as its code; name() is "Monitor Exception".
POCO_DECLARE_EXCEPTION(LX_ORVANE_API, VoErrorException, Poco::Exception)

// Writes "Error at: <line>" at debug priority and throws VoErrorException("Error: <status>.").
[[noreturn]] void ThrowVoError(int status, int line);
// Throws VoErrorException(message, kVoFailure) after the same log line.
[[noreturn]] void ThrowVoFailure(const std::string& message, int line);

// The three warnings for refused values; product first, then serial.
void WarnInvalidGain(const std::string& product, const std::string& serial, double red, double green, double blue);
void WarnInvalidContrast(const std::string& product, const std::string& serial, int contrast);
void WarnInvalidContrastV5(const std::string& product, const std::string& serial, int contrast);

}  // namespace lx::orvane

// Evaluates a library call once; a failed status leaves the operation through VoErrorException.
#define VO_CHECK(expr)                                                              \
    do {                                                                            \
        const int vo_check_status_ = static_cast<int>(expr);                        \
        if (!::lx::orvane::VoSucceeded(vo_check_status_))                           \
            ::lx::orvane::ThrowVoError(vo_check_status_, __LINE__);                 \
    } while (0)

// A failure the agent detects itself (status kVoFailure).
#define VO_FAIL(message) ::lx::orvane::ThrowVoFailure((message), __LINE__)

namespace lx::orvane {

// ---- The guards: the failure boundaries of monitor-control operations ----
//
// A guard runs an operation written as the happy path and gives its status: the operation's own
// (0 for an operation that gives nothing), or the status a VoErrorException carries (VO_CHECK and
// VO_FAIL have written their line). The two differ in what they do with any other exception:
//   VoGuard                  everything becomes a status (kVoFailure); nothing leaves it.
//   VoGuardMonitorFailures   only monitor failures become a status; the rest passes to the caller.
// Either may be given a FailureLine, written when a VoErrorException ends the operation.

// The error line of a failed operation: "product(serial)" as MonitorName spells it, then the text
// with the status in place of its one "%?i". A default-made line writes nothing.
class FailureLine {
public:
    FailureLine() = default;
    FailureLine(const std::string& serial, const std::string& product, const char* text)
        : serial_(serial), product_(product), text_(text) {}
    // At error priority; never throws.
    void write(int status) const noexcept;

private:
    std::string serial_, product_;
    const char* text_ = nullptr;
};

// The status of an operation that returns one, 0 for one that returns nothing.
template <class F>
int StatusOfRun(F& operation) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        operation();
        return 0;
    } else {
        return operation();
    }
}

template <class F>
int VoGuardMonitorFailures(const FailureLine& line, F&& operation) {
    try {
        return StatusOfRun(operation);
    } catch (const VoErrorException& e) {
        line.write(e.code());
        return e.code();
    }
}

template <class F>
int VoGuardMonitorFailures(F&& operation) {
    return VoGuardMonitorFailures(FailureLine{}, operation);
}

template <class F>
int VoGuard(const FailureLine& line, F&& operation) noexcept {
    try {
        return VoGuardMonitorFailures(line, operation);
    } catch (...) {
        return kVoFailure;
    }
}

template <class F>
int VoGuard(F&& operation) noexcept {
    return VoGuard(FailureLine{}, operation);
}

}  // namespace lx::orvane
