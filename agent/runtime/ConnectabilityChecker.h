#pragma once
// The host's check whether the management server can be reached. For now it holds the six
// values it was made with; the exchange gives it its request and session.
#include <string>

#include "lx/orvane/Export.h"

namespace lx::orvane {

class LX_ORVANE_API ConnectabilityChecker {
public:
    ConnectabilityChecker(const char* url, const char* proxyHost, unsigned proxyPort, const char* proxyUser,
                          const char* proxyPassword, const char* connectionCode);
    virtual ~ConnectabilityChecker();
    ConnectabilityChecker(const ConnectabilityChecker&) = delete;
    ConnectabilityChecker& operator=(const ConnectabilityChecker&) = delete;

    const std::string& url() const { return url_; }
    const std::string& proxyHost() const { return proxyHost_; }
    unsigned proxyPort() const { return proxyPort_; }
    const std::string& proxyUser() const { return proxyUser_; }
    const std::string& connectionCode() const { return connectionCode_; }

private:
    std::string url_, proxyHost_;
    unsigned proxyPort_;
    std::string proxyUser_, proxyPassword_, connectionCode_;
};

}  // namespace lx::orvane
