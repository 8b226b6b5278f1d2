/*
 * Turns the exception being handled into the text of one log line and writes it to the calling
 * thread's log stream; each function rethrows with a bare throw, so each must run inside a catch
 * handler.
 */
#include "base/LogLine.h"

#include <exception>

#include <Poco/Exception.h>

#include "lx/orvane/Logger.h"

namespace lx::orvane {

namespace {

const char kUnknownFailure[] = "Unknown failure.";

}  // namespace

std::string CurrentFailureMessage(const std::string& unknown) {
    try {
        // Poco::Exception is tried first because it derives from std::exception, whose handler
        // would otherwise take it.
        throw;
    } catch (const Poco::Exception& e) {
        return FailureMessage(e);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknown;
    }
}

void LogCurrentFailure(const std::string& tag, const std::string& unknown, Poco::Message::Priority priority) noexcept {
    try {
        std::string line;
        try {
            throw;
        } catch (const std::exception&) {
            line = tag + CurrentFailureMessage(unknown);
        } catch (...) {
            line = unknown;
        }
        GetLogStream().priority(priority) << line << std::endl;
    } catch (...) {
        // A log that cannot write must not take the boundary down.
    }
}

void LogCurrentFailure(const std::string& tag, Poco::Message::Priority priority) noexcept {
    try {
        // The fallback line is the tag followed by kUnknownFailure.
        LogCurrentFailure(tag, tag + kUnknownFailure, priority);
    } catch (...) {
    }
}

}  // namespace lx::orvane
