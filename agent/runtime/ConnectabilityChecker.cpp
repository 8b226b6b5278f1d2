/*
 * Keeps copies of the six values the checker was made with; a null pointer among the texts becomes
 * an empty string, so each getter returns a valid reference.
 */
#include "runtime/ConnectabilityChecker.h"

namespace lx::orvane {

namespace {
// The null-tolerant conversion used for every text argument.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }
}  // namespace

ConnectabilityChecker::ConnectabilityChecker(const char* url, const char* proxyHost, unsigned proxyPort,
                                             const char* proxyUser, const char* proxyPassword,
                                             const char* connectionCode)
    : url_(Text(url)),
      proxyHost_(Text(proxyHost)),
      proxyPort_(proxyPort),
      proxyUser_(Text(proxyUser)),
      proxyPassword_(Text(proxyPassword)),
      connectionCode_(Text(connectionCode)) {}

ConnectabilityChecker::~ConnectabilityChecker() = default;

}  // namespace lx::orvane
