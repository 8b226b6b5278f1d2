#include "base/LogLine.h"

#include <exception>

#include <Poco/Exception.h>

#include "lx/orvane/Logger.h"

namespace lx::orvane {

void LogCurrentFailure(const std::string& tag, const std::string& unknown) noexcept {
    try {
        try {
            throw;
        } catch (const Poco::Exception& e) {
            GetLogStream().error() << tag << FailureMessage(e) << std::endl;
        } catch (const std::exception& e) {
            GetLogStream().error() << tag << e.what() << std::endl;
        } catch (...) {
            GetLogStream().error() << unknown << std::endl;
        }
    } catch (...) {
        // A log that cannot write must not take the boundary down.
    }
}

}  // namespace lx::orvane
