#pragma once
// "CheckConnectability": the connection code alone, sent over an asynchronous exchange of its
// own that is made, for the given URL and proxy, when the request is made.
#include <string>

#include "exchange/AsyncClientSession.h"
#include "exchange/RequestBase.h"

namespace lx::orvane {

class CheckConnectabilityRequest : public RequestBase {
public:
    // The exchange takes HttpsVerification and CertificateFile as they are now. A failure to make
    // it (a URL that does not parse, a CA location that cannot be loaded, ...) is logged as
    // "<ConnectabilityChecker> ..." and kept: the first request throws it. Never throws itself.
    CheckConnectabilityRequest(const std::string& url, const std::string& proxyHost, int proxyPort,
                               const std::string& proxyUser, const std::string& proxyPassword,
                               const std::string& connectionCode);

    // <Report Version="1"><PCInfo><ConnectionCode>...</ConnectionCode></PCInfo><Updated .../></Report>
    std::string buildXML() override;

    ClientSession& clientSession() { return clientSession_; }

private:
    struct Exchange {
        std::unique_ptr<AsyncClientSession> session;
        std::exception_ptr failure;
    };
    CheckConnectabilityRequest(const std::string& connectionCode, Exchange exchange);

    std::string connectionCode_;
    ClientSession clientSession_;
};

}  // namespace lx::orvane
