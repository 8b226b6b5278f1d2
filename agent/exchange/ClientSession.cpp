/*
 * Runs one synchronous POST to the server: SendRequest builds the body and header from the
 * request, makes a new session and publishes it in the shared holder so another thread can abort
 * it, bounds the whole exchange by a deadline, sends with at most one connect retry, and reads the
 * reply under size bounds, inflating it when it is encoded. State shared with other threads is
 * ExitRequested and the running-session flag, which RunningFlagGuard lowers on every way out.
 * Every failure passes through Fail, which logs it and throws a Poco::Exception.
 */
#include "exchange/ClientSession.h"

#include <optional>
#include <typeinfo>

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/InflatingStream.h>
#include <Poco/String.h>
#include <Poco/Timespan.h>

#include "exchange/HttpSessionFactory.h"
#include "exchange/RequestBase.h"
#include "exchange/SessionHolder.h"
#include "lx/orvane/AgentFiles.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/LogLine.h"

namespace lx::orvane {

const char* const kClientSessionAborted = "ClientSession is aborted.";

namespace {

constexpr const char* kTag = "<ClientSession> ";
constexpr std::streamsize kCopyBufferSize = 8192;

// Poco::Timespan takes seconds and microseconds here, so the settings are read as whole seconds.
Poco::Timespan Seconds(int seconds) { return Poco::Timespan(static_cast<long>(seconds), 0); }


void SendOnce(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPRequest& request, const std::string& body) {
    std::ostream& out = session.sendRequest(request);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Flushing before the state check makes a write failure surface here as an IOException instead
    // of going unnoticed.
    out.flush();
    if (!out) throw Poco::IOException("Cannot write the request body.");
}

// Clears the running-session flag on every way out of an exchange.
struct RunningFlagGuard {
    ~RunningFlagGuard() { SetRunningClientSession(false); }
};

// Being noreturn lets the catch blocks in SendRequest end without a return statement.
[[noreturn]] void Fail(const std::string& message, int code) {
    GetLogStream().error() << kTag << message << std::endl;
    throw Poco::Exception(message, code);
}

[[noreturn]] void TooLarge(const char* what, std::size_t cap) {
    throw Poco::Exception(Poco::format("The %s reply is larger than %z bytes.", std::string(what), cap));
}

// Collects decoded bytes up to a cap; past it, it keeps nothing more and fails the stream, which
// stops the inflater at once.
class CappedStringBuf : public std::streambuf {
public:
    CappedStringBuf(std::string& target, std::size_t cap) : target_(target), cap_(cap) {}
    bool overrun() const { return overrun_; }

protected:
    // The subtraction form cannot wrap, because target_ never grows past cap_. For example, with
    // cap 10 and 8 bytes held, a 3-byte write fails as a whole, so nothing is appended, not even
    // the 2 bytes that would fit. Returning a short count makes the ostream set badbit, which ends
    // the inflater.
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const auto size = static_cast<std::size_t>(count);
        if (overrun_ || size > cap_ - target_.size()) {
            overrun_ = true;
            return 0;
        }
        target_.append(data, size);
        return count;
    }
    // A single character goes through xsputn so the cap holds for it too, and end-of-file is
    // answered as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        return xsputn(&one, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::string& target_;
    const std::size_t cap_;
    bool overrun_ = false;
};

// The reply's body decoder by its Content-Encoding; none for an identity body or an encoding
// the agent does not know (that body is taken as it is).
std::optional<Poco::InflatingStreamBuf::StreamType> DecoderOf(const Poco::Net::HTTPResponse& response) {
    // The header is trimmed and lower-cased first, so " GZip " still selects the gzip decoder.
    const std::string encoding = Poco::toLower(Poco::trim(response.get("Content-Encoding", "")));
    if (encoding == "gzip" || encoding == "x-gzip") return Poco::InflatingStreamBuf::STREAM_GZIP;
    // "deflate" is read as a zlib-wrapped stream.
    if (encoding == "deflate") return Poco::InflatingStreamBuf::STREAM_ZLIB;
    return std::nullopt;
}

}  // namespace

std::string SendRequest(const Poco::URI& uri, RequestBase& request) {
    if (ExitRequested.load()) return std::string();
    // Declared after the exit check and before anything that can throw or return, so the flag is
    // lowered on every later way out.
    RunningFlagGuard clearRunning;
    HttpClientSessionPtr session;
    std::optional<ExchangeDeadline> deadline;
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
        // The deadline starts only after publishing, so it covers send and receive but not request
        // building.
        deadline.emplace(*session, ExchangeTimeBound(GetAgentSettings()));
        SendWithRetry(*session, *header, body);
        Poco::Net::HTTPResponse response;
        std::string reply = ReceiveReplyBody(*session, response, ReplyBounds());
        // An abort that came in while the body was read ends the stream early without an error.
        if (deadline->expired()) throw Poco::TimeoutException();
        if (aborted()) throw Poco::Exception(kClientSessionAborted);
        // A status other than 200 is only logged, and the body is still returned to the caller.
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
            GetLogStream().error() << kTag << "HTTP response status is " << static_cast<int>(response.getStatus())
                                   << "." << std::endl;
        }
        return reply;
    } catch (const Poco::Exception& e) {
        // A failure caused by the deadline or an abort says so, whatever the socket reported.
        if (deadline && deadline->expired()) Fail(FailureMessage(Poco::TimeoutException()), 0);
        if (aborted()) Fail(kClientSessionAborted, 0);
        Fail(FailureMessage(e), e.code());
    } catch (const std::exception& e) {
        if (deadline && deadline->expired()) Fail(FailureMessage(Poco::TimeoutException()), 0);
        if (aborted()) Fail(kClientSessionAborted, 0);
        // A non-Poco exception keeps only its what() text and gets code 0.
        Fail(e.what(), 0);
    }
}

std::string GetCertificateFilePath() {
    const AgentSettings& settings = GetAgentSettings();
    // An unset setting gives "", and a set one is returned as it is.
    if (!settings.CertificateFile.isSet) return std::string();
    return settings.CertificateFile.value;
}

void SendWithRetry(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPRequest& request,
                   const std::string& body) {
    const AgentSettings& settings = GetAgentSettings();
    const ExchangeTimeouts timeouts{Seconds(settings.ConnectTimeout.value), Seconds(settings.SendTimeout.value),
                                    Seconds(settings.ReceiveTimeout.value),
                                    Seconds(settings.ConnectTimeoutRetry.value)};
    // The retry is declined once the running flag has been lowered, which is how an abort from the
    // holder stops a resend.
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
        // No resend after an abort, the exchange's deadline included.
        if (e.message().find("connect timed out") != 0 || WasAborted(session) || !retry()) throw;
        // Only the connect time-out changes for the second attempt.
        session.setTimeout(timeouts.connectRetry, timeouts.send, timeouts.receive);
        // A second failure propagates, so there is never a third attempt.
        SendOnce(session, request, body);
    }
}

std::string ReceiveReplyBody(Poco::Net::HTTPClientSession& session, Poco::Net::HTTPResponse& response,
                             const ReplyBounds& bounds) {
    std::istream& in = session.receiveResponse(response);
    const bool announced = response.hasContentLength();
    const Poco::Int64 length = announced ? response.getContentLength64() : 0;
    // A non-positive announced length skips this check, and the loop's own count then bounds the
    // body.
    if (announced && length > 0 && static_cast<Poco::UInt64>(length) > bounds.maxReceivedBytes) {
        TooLarge("received", bounds.maxReceivedBytes);
    }
    const std::optional<Poco::InflatingStreamBuf::StreamType> decoder = DecoderOf(response);
    std::string raw;
    std::string decoded;
    // Decoded as it arrives, so that the decoded bound holds while inflating.
    CappedStringBuf decodedSink(decoded, bounds.maxDecodedBytes);
    std::ostream decodedOut(&decodedSink);
    std::optional<Poco::InflatingOutputStream> inflater;
    if (decoder) {
        inflater.emplace(decodedOut, *decoder);
        // With badbit exceptions, a sink overrun or an inflate error throws out of write or close
        // instead of passing unnoticed.
        inflater->exceptions(std::ios::badbit);
    } else if (announced && length > 0) {
        // Reserving is safe in size because the length has already been held to maxReceivedBytes.
        raw.reserve(static_cast<std::size_t>(length));
    }
    std::size_t received = 0;
    char buffer[kCopyBufferSize];
    for (;;) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        // For example, with a bound of 100, 96 already received and 8 just read, 8 is more than 4,
        // so the exchange fails without appending anything.
        if (got > bounds.maxReceivedBytes - received) TooLarge("received", bounds.maxReceivedBytes);
        received += got;
        if (!inflater) {
            raw.append(buffer, got);
            continue;
        }
        try {
            inflater->write(buffer, static_cast<std::streamsize>(got));
        } catch (...) {
            // When the inflater throws, the overrun flag tells the decoded-size bound apart from a
            // corrupt stream.
            if (decodedSink.overrun()) TooLarge("decoded", bounds.maxDecodedBytes);
            throw;
        }
        if (decodedSink.overrun()) TooLarge("decoded", bounds.maxDecodedBytes);
    }
    // Checked before the inflater is closed, so a truncated compressed body is reported as
    // truncated and not as an inflate error.
    if (announced && static_cast<Poco::Int64>(received) < length) {
        throw Poco::IOException(Poco::format("The reply ended after %z of %Ld bytes.", received, length));
    }
    if (!inflater) return raw;
    try {
        // Closing flushes the inflater's last bytes, which can still push the decoded size past
        // its bound.
        inflater->close();
    } catch (...) {
        if (decodedSink.overrun()) TooLarge("decoded", bounds.maxDecodedBytes);
        throw;
    }
    if (decodedSink.overrun()) TooLarge("decoded", bounds.maxDecodedBytes);
    return decoded;
}

}  // namespace lx::orvane
