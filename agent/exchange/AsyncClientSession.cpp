#include "exchange/AsyncClientSession.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <openssl/crypto.h>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Timespan.h>

#include "exchange/ClientSession.h"
#include "exchange/ExchangeBounds.h"
#include "exchange/DebugText.h"
#include "exchange/HttpSessionFactory.h"
#include "exchange/RequestBase.h"
#include "exchange/SessionHolder.h"
#include "lx/orvane/Logger.h"
#include "base/LogLine.h"

namespace lx::orvane {

namespace {

constexpr const char* kTag = "<ClientSession> ";
constexpr auto kWaitStep = std::chrono::milliseconds(100);

std::atomic<int> runningExchanges{0};

Poco::Timespan Milliseconds(int milliseconds) {
    return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(milliseconds) * 1000);
}

void LogInformation(const std::string& text) {
    GetLogStream().information() << AddThreadIdPrefix(text) << std::endl;
}

// Everything the exchange thread needs, made on the caller's thread.
struct ExchangeJob {
    std::string body;
    Poco::SharedPtr<Poco::Net::HTTPRequest> header;
    std::string document;
    ExchangeTimeouts timeouts;
};

ExchangeJob MakeJob(RequestBase& request, const Poco::URI& uri, const ExchangeTimeouts& timeouts) {
    ExchangeJob job;
    job.body = request.createPostParameter();
    if (job.body.empty()) throw Poco::Exception("Cannot create post parameter.");
    job.header = request.createHTTPRequest(uri, job.body);
    if (job.header.isNull()) throw Poco::Exception("Cannot create HTTP request.");
    job.document = request.buildXML();
    job.timeouts = timeouts;
    return job;
}

// The failure's text for the log: an exchange cut short by an abort says so.
std::string FailureText(Poco::Net::HTTPClientSession& session, std::exception_ptr failure) {
    if (WasAborted(session)) return kClientSessionAborted;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        return CurrentFailureMessage("Unknown failure.");
    }
}

// At the process's exit, waits a little for exchange threads still letting their session go,
// so that the TLS library is not torn down under them. Made on the first exchange, after the TLS
// library was set up, so that it is destroyed before that library's own clean-up runs.
void WaitForExchangeThreadsAtExit() {
    struct Waiter {
        ~Waiter() {
            for (int i = 0; i < 500 && runningExchanges.load() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    static Waiter waiter;
}

int CeilSeconds(const Poco::Timespan& span) {
    return static_cast<int>((span.totalMilliseconds() + 999) / 1000);
}

// The exchange thread's work: send, receive, deliver to whoever still waits. The whole exchange
// runs under one deadline and the reply under the bounds of the synchronous path.
void RunExchange(std::shared_ptr<AsyncExchangeState> state, ExchangeJob job) {
    Poco::Net::HTTPClientSession& session = state->exchange->session();
    ClientSessionResult result;
    std::exception_ptr failure;
    {
        ExchangeDeadline deadline(session, ExchangeTimeBound(CeilSeconds(job.timeouts.connect),
                                                             CeilSeconds(job.timeouts.connectRetry),
                                                             CeilSeconds(job.timeouts.send),
                                                             CeilSeconds(job.timeouts.receive)));
        try {
            LogInformation(std::string(kTag) + "Send request.");
            LogDebugDocument(std::string(), AddThreadIdPrefix("[Request XML data] " + job.document, true));
            // An abort that came before the connection was made had no socket to shut down.
            if (WasAborted(session)) throw Poco::Exception(kClientSessionAborted);
            SendWithRetry(session, *job.header, job.body, job.timeouts, [] {
                LogInformation(std::string(kTag) + "Retry send request.");
                return true;
            });
            LogInformation(std::string(kTag) + "Receive response.");
            Poco::Net::HTTPResponse response;
            result.body = ReceiveReplyBody(session, response, ReplyBounds());
            // A body cut off by the deadline can end without an error of its own.
            if (deadline.expired()) throw Poco::TimeoutException();
            result.status = static_cast<int>(response.getStatus());
            LogDebugDocument(std::string(), AddThreadIdPrefix("[Received XML data] " + result.body, true));
        } catch (...) {
            result = ClientSessionResult{kExchangeFailed, std::string()};
            // The deadline shuts the socket down: what failed then is the time, whatever the socket said.
            failure = deadline.expired() ? std::make_exception_ptr(Poco::TimeoutException()) : std::current_exception();
            const std::string text = deadline.expired() ? FailureMessage(Poco::TimeoutException())
                                                        : FailureText(session, failure);
            GetLogStream().error() << AddThreadIdPrefix(kTag + text) << std::endl;
        }
    }
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->observer) state->observer->onResponse(result, failure);
}

}  // namespace

ClientSessionAbortException::ClientSessionAbortException() : std::runtime_error(kClientSessionAborted) {}

AsyncClientSession::AsyncClientSession(const std::string& url, const std::string& proxyHost, int proxyPort,
                                       const std::string& proxyUser, const std::string& proxyPassword,
                                       bool verification, const std::string& caLocation)
    : uri_(url) {
    HttpSessionOptions options;
    options.verify = verification;
    options.caLocation = caLocation;
    options.proxyHost = proxyHost;
    options.proxyPort = static_cast<unsigned>(proxyPort);
    options.proxyUser = proxyUser;
    options.proxyPassword = proxyPassword;
    session_ = CreateHttpSession(uri_, options);
    if (session_.isNull()) throw Poco::NullPointerException();
}

void AsyncClientSession::abort() {
    const std::string prefix = AddThreadIdPrefix(std::string());
    GetLogStream().information() << prefix << kTag << "Abort." << std::endl;
    AbortHttpSession(*session_, prefix);
}

ClientSession::ClientSession(std::unique_ptr<AsyncClientSession> exchange, std::exception_ptr buildFailure)
    : state_(std::make_shared<AsyncExchangeState>()) {
    state_->exchange = std::move(exchange);
    state_->buildFailure = buildFailure;
}

ClientSession::~ClientSession() {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->observer == this) {
        state_->observer = nullptr;
        state_->waiting = false;
    }
}

ClientSessionResult ClientSession::request(int connectMs, int sendMs, int receiveMs, int retryMs,
                                           RequestBase& request) {
    std::unique_lock<std::mutex> requestGuard(requestLock_, std::try_to_lock);
    if (!requestGuard.owns_lock()) return ClientSessionResult{kRequestInProgress, std::string()};

    std::unique_lock<std::mutex> lock(state_->lock);
    if (state_->done) return ClientSessionResult{kExchangeUsedUp, std::string()};
    // Whatever happens from here on uses the exchange up.
    state_->done = true;
    if (!state_->exchange) {
        if (state_->buildFailure) std::rethrow_exception(state_->buildFailure);
        throw Poco::NullPointerException();
    }
    const ExchangeTimeouts timeouts{Milliseconds(connectMs), Milliseconds(sendMs), Milliseconds(receiveMs),
                                    Milliseconds(retryMs)};
    ExchangeJob job = MakeJob(request, state_->exchange->uri(), timeouts);

    state_->waiting = true;
    state_->observer = this;
    try {
        WaitForExchangeThreadsAtExit();
        ++runningExchanges;
        std::thread([state = state_, job = std::move(job)]() mutable {
            RunExchange(std::move(state), std::move(job));
            // The TLS library's per-thread state would otherwise go only in the thread's exit
            // handlers, after the count below has let the process's exit go on.
            OPENSSL_thread_stop();
            --runningExchanges;
        }).detach();
    } catch (...) {
        --runningExchanges;
        state_->waiting = false;
        state_->observer = nullptr;
        throw;
    }

    while (state_->waiting) state_->changed.wait_for(lock, kWaitStep);
    if (state_->aborted) throw ClientSessionAbortException();
    if (state_->failure) std::rethrow_exception(state_->failure);
    return state_->result;
}

void ClientSession::abort() {
    // The state is held here, not through this object: the waiting request may return, and its
    // owner destroy this session, as soon as the lock below is released.
    std::shared_ptr<AsyncExchangeState> state = state_;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (!state->waiting) return;
        state->observer = nullptr;
        state->aborted = true;
        state->waiting = false;
        state->changed.notify_all();
    }
    state->exchange->abort();
}

void ClientSession::onResponse(const ClientSessionResult& result, std::exception_ptr failure) {
    state_->result = result;
    state_->failure = failure;
    state_->observer = nullptr;
    state_->waiting = false;
    state_->changed.notify_all();
}

int RunningAsyncExchanges() { return runningExchanges.load(); }

}  // namespace lx::orvane
