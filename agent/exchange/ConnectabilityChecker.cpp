/*
 * Probes whether the management server can be reached, through one CheckConnectabilityRequest
 * built at construction from C-string arguments, with null ones taken as empty. check() sends it
 * with the agent settings' four time-outs converted to milliseconds and judges the reply into a
 * ConnectionStatus. Each kind of failure maps to its own status instead of being thrown. abort()
 * aborts that same request's client session.
 */
#include "lx/orvane/ConnectabilityChecker.h"

#include <climits>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

#include "exchange/CheckConnectabilityRequest.h"
#include "exchange/ResponseBase.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"

namespace lx::orvane {

namespace {

constexpr const char* kTag = "<ConnectabilityChecker> ";

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// A time-out setting in milliseconds, kept within an int.
int Milliseconds(int seconds) {
    // Widened before multiplying so that large settings cannot overflow: 3000000 seconds gives
    // 3000000000, which is above INT_MAX, so INT_MAX is returned.
    const long long milliseconds = static_cast<long long>(seconds) * 1000;
    if (milliseconds > INT_MAX) return INT_MAX;
    if (milliseconds < INT_MIN) return INT_MIN;
    return static_cast<int>(milliseconds);
}

// The verdict on a reply that came back.
ConnectionStatus Judge(const ClientSessionResult& result) {
    // An HTTP error status decides on its own, and the body is parsed only below 400. A 200 with
    // an empty body is EmptyResponse only when the parser accepts that empty text.
    if (result.status >= 400) return InvalidResponse;
    CheckConnectabilityResponse response;
    if (!response.parse(result.body)) return InvalidResponse;
    if (result.status == 200 && result.body.empty()) return EmptyResponse;
    return static_cast<ConnectionStatus>(response.toConnectionStatus());
}

}  // namespace

ConnectabilityChecker::ConnectabilityChecker(const char* url, const char* proxyHost, unsigned proxyPort,
                                             const char* proxyUser, const char* proxyPassword,
                                             const char* connectionCode)
    : request_(std::make_unique<CheckConnectabilityRequest>(Text(url), Text(proxyHost),
                                                                 static_cast<int>(proxyPort), Text(proxyUser),
                                                                 Text(proxyPassword), Text(connectionCode))) {}

ConnectabilityChecker::~ConnectabilityChecker() = default;

ConnectionStatus ConnectabilityChecker::check() {
    GetLogStream().information() << kTag << "Start checking." << std::endl;
    ConnectionStatus status;
    // The specific Poco exceptions caught below come before Poco::Exception, from which they
    // derive, so each keeps its own status.
    try {
        const AgentSettings& settings = GetAgentSettings();
        const ClientSessionResult result = request_->clientSession().request(
            Milliseconds(settings.ConnectTimeout.value), Milliseconds(settings.SendTimeout.value),
            Milliseconds(settings.ReceiveTimeout.value), Milliseconds(settings.ConnectTimeoutRetry.value), *request_);
        status = Judge(result);
    } catch (const Poco::TimeoutException&) {
        status = Timeout;
    } catch (const Poco::Net::HostNotFoundException&) {
        status = HostNotFound;
    } catch (const Poco::Exception&) {
        status = NetworkError;
    } catch (const ClientSessionAbortException&) {
        status = Aborted;
    }
    GetLogStream().information() << kTag << "End checking." << std::endl;
    return status;
}

void ConnectabilityChecker::abort() {
    GetLogStream().information() << kTag << "Abort." << std::endl;
    request_->clientSession().abort();
}

}  // namespace lx::orvane
