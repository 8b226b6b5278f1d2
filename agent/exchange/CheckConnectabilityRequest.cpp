/*
 * Builds the CheckConnectability request, whose report carries only the connection code under
 * PCInfo, together with an asynchronous client session for the given URL and proxy. The public
 * constructor makes that session inside a lambda that runs at once. It passes the result, either a
 * session or a captured exception, to the private constructor, which hands both to clientSession_.
 */
#include "exchange/CheckConnectabilityRequest.h"

#include <Poco/Exception.h>

#include "exchange/ClientSession.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/LogLine.h"

namespace lx::orvane {

namespace {

constexpr const char* kCheckerTag = "<ConnectabilityChecker> ";

}  // namespace

// Delegating lets the session be made, and its failure caught, before any member is initialised.
// The lambda captures the arguments by reference, which holds because it runs before this
// constructor returns.
CheckConnectabilityRequest::CheckConnectabilityRequest(const std::string& url, const std::string& proxyHost,
                                                       int proxyPort, const std::string& proxyUser,
                                                       const std::string& proxyPassword,
                                                       const std::string& connectionCode)
    : CheckConnectabilityRequest(connectionCode, [&] {
          Exchange exchange;
          try {
              exchange.session = std::make_unique<AsyncClientSession>(
                  url, proxyHost, proxyPort, proxyUser, proxyPassword,
                  GetAgentSettings().HttpsVerification.value, GetCertificateFilePath());
          } catch (const std::exception&) {
              LogCurrentFailure(kCheckerTag);
              // The failure is stored rather than rethrown, so construction does not throw; the
              // session pointer stays null.
              exchange.failure = std::current_exception();
          }
          return exchange;
      }()) {}

CheckConnectabilityRequest::CheckConnectabilityRequest(const std::string& connectionCode, Exchange exchange)
    : RequestBase("CheckConnectability"),
      connectionCode_(connectionCode),
      clientSession_(std::move(exchange.session), exchange.failure) {}

std::string CheckConnectabilityRequest::buildXML() {
    try {
        lx::XMLDocument document;
        lx::XMLElement root = startDocument(document);
        root.AddChild("PCInfo").AddChildText("ConnectionCode", connectionCode_);
        addReportHeader(root);
        return document.Print(true);
    } catch (const Poco::Exception&) {
        LogCurrentFailure("<CheckConnectability> ");
        return std::string();
    }
}

}  // namespace lx::orvane
