#pragma once
// Asks the management server, before anything is stored, whether it accepts a server URL, a
// proxy and a connection code.
//
// One checker serves one check. check() sends one "CheckConnectability" request on a thread of
// its own and blocks its caller until the answer; abort(), from any other thread, ends a waiting
// check with Aborted at once. The check takes the agent's time-outs (ConnectTimeout, SendTimeout,
// ReceiveTimeout, ConnectTimeoutRetry, read when check is called) and its TLS settings
// (HttpsVerification, CertificateFile, read when the checker is made), and none of its stored
// connection, proxy or configuration data.
//
// Guarantees:
// - No exception leaves the constructor: a URL that does not parse, a CA location that cannot be
//   loaded or any other failure while the exchange is built is logged and makes the check give
//   NetworkError.
// - A second check on the same checker gives InvalidResponse; a check made while another runs on
//   the same checker gives NotSupported.
// - An abort while no check waits only writes its log line; a later check runs normally.
// - Deleting a checker is safe whenever no check is running on it, also right after an aborted
//   check whose exchange is still under way: that exchange ends on its own and touches nothing
//   of the checker. A check running on another thread must be aborted, and have returned, first.
#include <memory>

#include "lx/orvane/Export.h"

namespace lx::orvane {

class CheckConnectabilityRequest;

enum ConnectionStatus {
    Connectable = 0,      // the server answered "CheckConnectability" with Connectability "1"
    NotConnectable = 1,   // the server answered "CheckConnectability" with anything else
    Aborted = 2,          // the check was aborted
    NotSupported = 3,     // not a "CheckConnectability" reply (an old server, a web page, a busy checker)
    InvalidResponse = 4,  // HTTP status 400 or higher, a reply header that does not parse, a used-up checker
    Timeout = 5,          // a time-out
    HostNotFound = 6,     // the host name does not resolve
    NetworkError = 7,     // any other failure of the exchange
    EmptyResponse = 8,    // HTTP status 200 with an empty body
};

class LX_ORVANE_API ConnectabilityChecker {
public:
    // A null text reads as "". The proxy is used when its host is non-empty and its port non-zero,
    // its credentials when user and password are both non-empty.
    ConnectabilityChecker(const char* url, const char* proxyHost, unsigned proxyPort, const char* proxyUser,
                          const char* proxyPassword, const char* connectionCode);
    ~ConnectabilityChecker();
    ConnectabilityChecker(const ConnectabilityChecker&) = delete;
    ConnectabilityChecker& operator=(const ConnectabilityChecker&) = delete;

    ConnectionStatus check();
    void abort();

private:
    std::unique_ptr<CheckConnectabilityRequest> request_;
};

}  // namespace lx::orvane
