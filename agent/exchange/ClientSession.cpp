#include "exchange/ClientSession.h"

#include <sstream>
#include <typeinfo>

#include <Poco/Exception.h>
#include <Poco/InflatingStream.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>
#include <Poco/Timespan.h>

#include "exchange/HttpSessionFactory.h"
#include "exchange/RequestBase.h"
#include "exchange/SessionHolder.h"
#include "lx/orvane/AgentFiles.h"
#include "lx/orvane/Logger.h"
#include "runtime/AgentSettings.h"
#include "runtime/LogLine.h"

namespace lx::orvane {

const char* const kClientSessionAborted = "ClientSession is aborted.";

namespace {

constexpr const char* kTag = "<ClientSession> ";
constexpr std::streamsize kCopyBufferSize = 8192;

Poco::Timespan Seconds(int seconds) { return Poco::Timespan(static_cast<long>(seconds), 0); }


void SendOnce(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPRequest& request, const std::string& body) {
    std::ostream& out = session.sendRequest(request);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.flush();
    if (!out) throw Poco::IOException("Cannot write the request body.");
}

// Clears the running-session flag on every way out of an exchange.
struct RunningFlagGuard {
    ~RunningFlagGuard() { SetRunningClientSession(false); }
};

[[noreturn]] void Fail(const std::string& message, int code) {
    GetLogStream().error() << kTag << message << std::endl;
    throw Poco::Exception(message, code);
}

}  // namespace

std::string SendRequest(const Poco::URI& uri, api::RequestBase& request) {
    if (ExitRequested.load()) return std::string();
    RunningFlagGuard clearRunning;
    HttpClientSessionPtr session;
    bool published = false;
    // Whether another thread aborted this exchange after it was published.
    auto aborted = [&] { return published && (WasAborted(*session) || !GetRunningClientSession()); };
    try {
        const std::string body = request.createPostParameter();
        if (body.empty()) throw Poco::Exception("Cannot create post parameter.");
        Poco::SharedPtr<Poco::Net::HTTPRequest> header = request.createHTTPRequest(uri, body);
        if (header.isNull()) throw Poco::Exception("Cannot create HTTP request.");
        session = CreateHttpSession(uri, CurrentHttpSessionOptions());
        if (session.isNull()) throw Poco::NullPointerException();
        // Publishing raises the running-session flag under the holder's lock, so from here on an
        // abort reaches this session; an exit requested meanwhile sends nothing.
        if (!PublishClientSession(session)) return std::string();
        published = true;
        SendWithRetry(*session, *header, body);
        Poco::Net::HTTPResponse response;
        std::string reply = ReceiveReplyBody(*session, response);
        // An abort that came in while the body was read ends the stream early without an error.
        if (aborted()) throw Poco::Exception(kClientSessionAborted);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
            GetLogStream().error() << kTag << "HTTP response status is " << static_cast<int>(response.getStatus())
                                   << "." << std::endl;
        }
        return reply;
    } catch (const Poco::Exception& e) {
        // A failure caused by an abort says so, whatever the socket reported.
        if (aborted()) Fail(kClientSessionAborted, 0);
        Fail(FailureMessage(e), e.code());
    } catch (const std::exception& e) {
        if (aborted()) Fail(kClientSessionAborted, 0);
        Fail(e.what(), 0);
    }
}

std::string GetCertificateFilePath() {
    const AgentSettings& settings = GetAgentSettings();
    if (!settings.CertificateFile.isSet) return std::string();
    return settings.CertificateFile.value;
}

void SendWithRetry(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPRequest& request,
                   const std::string& body) {
    const AgentSettings& settings = GetAgentSettings();
    const ExchangeTimeouts timeouts{Seconds(settings.ConnectTimeout.value), Seconds(settings.SendTimeout.value),
                                    Seconds(settings.ReceiveTimeout.value),
                                    Seconds(settings.ConnectTimeoutRetry.value)};
    SendWithRetry(session, request, body, timeouts, [] {
        if (!GetRunningClientSession()) return false;
        GetLogStream().information() << kTag << "Retry send request." << std::endl;
        return true;
    });
}

void SendWithRetry(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPRequest& request,
                   const std::string& body, const ExchangeTimeouts& timeouts, const std::function<bool()>& retry) {
    session.setTimeout(timeouts.connect, timeouts.send, timeouts.receive);
    try {
        SendOnce(session, request, body);
    } catch (const Poco::TimeoutException& e) {
        // POCO closes the socket on a failed send, so the retry really connects again.
        if (e.message().find("connect timed out") != 0 || !retry()) throw;
        session.setTimeout(timeouts.connectRetry, timeouts.send, timeouts.receive);
        SendOnce(session, request, body);
    }
}

std::string ReceiveReplyBody(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPResponse& response) {
    std::istream& in = session.receiveResponse(response);
    std::string raw;
    Poco::StreamCopier::copyToString(in, raw, static_cast<std::size_t>(kCopyBufferSize));
    if (response.hasContentLength() && static_cast<Poco::Int64>(raw.size()) < response.getContentLength64()) {
        throw Poco::IOException(Poco::format("The reply ended after %z of %Ld bytes.", raw.size(),
                                             response.getContentLength64()));
    }
    const std::string encoding = Poco::toLower(Poco::trim(response.get("Content-Encoding", "")));
    if (encoding.empty() || encoding == "identity") return raw;
    Poco::InflatingStreamBuf::StreamType type;
    if (encoding == "gzip" || encoding == "x-gzip") {
        type = Poco::InflatingStreamBuf::STREAM_GZIP;
    } else if (encoding == "deflate") {
        type = Poco::InflatingStreamBuf::STREAM_ZLIB;
    } else {
        return raw;
    }
    std::istringstream compressed(raw);
    Poco::InflatingInputStream inflater(compressed, type);
    std::string decoded;
    Poco::StreamCopier::copyToString(inflater, decoded, static_cast<std::size_t>(kCopyBufferSize));
    return decoded;
}

}  // namespace lx::orvane
