/*
 * Implements the monitor exception and the helpers that log and throw it. Both throwers write the
 * caller's line at debug priority before throwing, so the log shows where a check failed. The
 * warning writers put the monitor's name in front of each message.
 */
#include "device/VoErrorException.h"

#include <typeinfo>

#include <Poco/Format.h>

#include "base/LogLine.h"
#include "lx/orvane/Logger.h"

namespace lx::orvane {

POCO_IMPLEMENT_EXCEPTION(VoErrorException, Poco::Exception, "Monitor Exception")

namespace {

void LogErrorAt(int line) { GetLogStream().debug() << "Error at: " << line << std::endl; }

}  // namespace

void ThrowVoError(int status, int line) {
    LogErrorAt(line);
    // The status appears both in the message text and as the exception's code, so callers can read
    // it without parsing the text.
    throw VoErrorException(Poco::format("Error: %?i.", status), status);
}

void ThrowVoFailure(const std::string& message, int line) {
    LogErrorAt(line);
    throw VoErrorException(message, kVoFailure);
}

void FailureLine::write(int status) const noexcept {
    if (text_ == nullptr) return;
    try {
        // text_ is used as the format string with the status in its one placeholder. Any failure
        // while writing is swallowed, which keeps write noexcept inside the guards.
        GetLogStream().error() << MonitorName(serial_, product_) << Poco::format(std::string(text_), status)
                               << std::endl;
    } catch (...) {
        // A line that cannot be written leaves the status as it is.
    }
}

// The parameters come product first, but MonitorName is given serial first.
void WarnInvalidGain(const std::string& product, const std::string& serial, double red, double green, double blue) {
    GetLogStream().warning() << MonitorName(serial, product)
                             << Poco::format(" Try to set gain, but parameter is invalid (%f, %f, %f).", red, green, blue)
                             << std::endl;
}

void WarnInvalidContrast(const std::string& product, const std::string& serial, int contrast) {
    GetLogStream().warning() << MonitorName(serial, product)
                             << Poco::format(" Try to set contrast, but parameter is invalid (%?i).", contrast) << std::endl;
}

void WarnInvalidContrastV5(const std::string& product, const std::string& serial, int contrast) {
    GetLogStream().warning() << MonitorName(serial, product)
                             << Poco::format(" Try to set contrast with result setting V5, but parameter is invalid (%?i).",
                                             contrast)
                             << std::endl;
}

}  // namespace lx::orvane
