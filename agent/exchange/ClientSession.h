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

#include "exchange/ExchangeBounds.h"

namespace lx::orvane {

class RequestBase;

// The message of an exchange that was aborted while it ran.
extern const char* const kClientSessionAborted;

// Sends the request and gives the reply body (decoded when the reply is gzip- or
// deflate-encoded). "" without sending anything when the agent is asked to exit. The whole
// exchange runs under an ExchangeDeadline of ExchangeTimeBound(settings) and its reply within the
// default ReplyBounds. Any failure is logged as "<ClientSession> ..." and thrown as a
// Poco::Exception carrying that text ("Timeout" past the deadline); a reply status other than
// 200 is logged and its body still returned.
std::string SendRequest(const Poco::URI& uri, RequestBase& request);

// Sets the time-outs from the settings and sends the header and body; a connect time-out is
// retried once with ConnectTimeoutRetry unless an abort (or the exchange's deadline) came in.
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
// Content-Encoding (gzip or deflate, inflated as it arrives; anything else is taken as it is).
// Throws when the connection ends before a Content-Length body is complete, and a
// Poco::Exception naming the bound ("The received reply is larger than N bytes.", "The decoded
// reply is larger than N bytes.") as soon as the body passes one of the bounds; a Content-Length
// past the bound fails before any of the body is read. Run it under an ExchangeDeadline so that a
// slow peer cannot hold it.
std::string ReceiveReplyBody(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPResponse& response,
                             const ReplyBounds& bounds);

// The CertificateFile setting, "" when it is unset or empty.
std::string GetCertificateFilePath();

}  // namespace lx::orvane
