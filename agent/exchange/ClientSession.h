#pragma once
// The synchronous exchange with the management server on the worker thread: one POST per call,
// on a new session that is published in the shared session holder so that the host's thread
// can abort it.
#include <functional>
#include <string>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

namespace lx::orvane {

namespace api {
class RequestBase;
}

// The message of an exchange that was aborted while it ran.
extern const char* const kClientSessionAborted;

// Sends the request and gives the reply body (decoded when the reply is gzip- or
// deflate-encoded). "" without sending anything when the agent is asked to exit. Any failure is
// logged as "<ClientSession> ..." and thrown as a Poco::Exception carrying that text; a reply
// status other than 200 is logged and its body still returned.
std::string SendRequest(const Poco::URI& uri, api::RequestBase& request);

// Sets the time-outs from the settings and sends the header and body; a connect time-out is
// retried once with ConnectTimeoutRetry unless an abort came in.
void SendWithRetry(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPRequest& request,
                   const std::string& body);

// The time-outs of one exchange.
struct ExchangeTimeouts {
    Poco::Timespan connect, send, receive, connectRetry;
};

// Sets the connect, send and receive time-outs and sends the header and body. On a connect
// time-out ("connect timed out ...") it asks retry, which writes the retry line and says whether
// to go on, and sends once more with the connect-retry time-out. Other failures propagate.
void SendWithRetry(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPRequest& request,
                   const std::string& body, const ExchangeTimeouts& timeouts, const std::function<bool()>& retry);

// Receives the reply on a session whose request went out: the whole body, decoded by its
// Content-Encoding (gzip or deflate; anything else is taken as it is). Throws when the
// connection ends before a Content-Length body is complete.
std::string ReceiveReplyBody(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPResponse& response);

// The CertificateFile setting, "" when it is unset or empty.
std::string GetCertificateFilePath();

}  // namespace lx::orvane
