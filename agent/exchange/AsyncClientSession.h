#pragma once
// The asynchronous exchange with the management server: one request whose exchange runs on a
// detached thread of its own while the caller waits, and which another thread may abort.
//
// The exchange and its outcome live in one shared state, owned together by the ClientSession
// and by the exchange thread, under one mutex: delivery and abort both decide there, so exactly
// one of them wins and neither waits for a lock the other holds. The thread gets its form body,
// header and debug document by value and never touches the request, so the request (and the
// ClientSession) may go as soon as the waiting caller has returned; the thread then ends on its
// own, delivering to nobody. The exchange's socket is shut down, never closed, by an abort; the
// session is closed by whichever of the two owners lets the state go last.
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/SharedPtr.h>
#include <Poco/URI.h>

namespace lx::orvane {

class RequestBase;

// Status of a request made while another one is out.
constexpr int kRequestInProgress = 102;
// Status of a request on a session whose exchange is used up.
constexpr int kExchangeUsedUp = 400;
// Status delivered with a failed exchange.
constexpr int kExchangeFailed = 500;

// Thrown by ClientSession::request when the exchange was aborted while it waited.
class ClientSessionAbortException : public std::runtime_error {
public:
    ClientSessionAbortException();
};

struct ClientSessionResult {
    int status = 200;
    std::string body;
};

// Receives the outcome of an exchange on the exchange thread. Nothing is deleted through it.
class ClientSessionAsyncObserver {
public:
    // Called with the exchange state's lock held; failure is empty when the exchange succeeded.
    virtual void onResponse(const ClientSessionResult& result, std::exception_ptr failure) = 0;

protected:
    ~ClientSessionAsyncObserver() = default;
};

// The exchange itself: the server URI and its HTTP or HTTPS session, made at construction through
// the session factory (TLS for "https", the proxy when its host is non-empty and its port
// non-zero, credentials when user and password are both non-empty). Throws Poco::Exception when
// the URL does not parse or the session cannot be made.
class AsyncClientSession {
public:
    AsyncClientSession(const std::string& url, const std::string& proxyHost, int proxyPort,
                       const std::string& proxyUser, const std::string& proxyPassword, bool verification,
                       const std::string& caLocation);

    const Poco::URI& uri() const { return uri_; }
    Poco::Net::HTTPClientSession& session() { return *session_; }
    // Writes "<ClientSession> Abort." and shuts the session's connection down, so that a blocked
    // send or receive fails; a failure is logged as a warning. Never throws.
    void abort();

private:
    Poco::URI uri_;
    Poco::SharedPtr<Poco::Net::HTTPClientSession> session_;
};

// What the ClientSession and the exchange thread share.
struct AsyncExchangeState {
    std::mutex lock;  // guards everything below but exchange, which is set once before sharing
    std::condition_variable changed;
    std::unique_ptr<AsyncClientSession> exchange;  // none when it could not be made
    std::exception_ptr buildFailure;               // why it could not be made
    ClientSessionAsyncObserver* observer = nullptr;  // set only while a request waits
    bool done = false;     // the exchange is used up
    bool aborted = false;
    bool waiting = false;
    ClientSessionResult result;
    std::exception_ptr failure;
};

// One request over one exchange.
class ClientSession : public ClientSessionAsyncObserver {
public:
    // Takes over the exchange; without one, buildFailure is what the first request throws.
    ClientSession(std::unique_ptr<AsyncClientSession> exchange, std::exception_ptr buildFailure);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Sends the request on the exchange thread and waits for its outcome. Gives 102 while another
    // request is out and 400 once the exchange is used up (both with an empty body); otherwise the
    // reply's status and body. Throws ClientSessionAbortException after an abort and the
    // exchange's own failure (with its own type) when it failed, or could not be made or started.
    ClientSessionResult request(int connectMs, int sendMs, int receiveMs, int retryMs, RequestBase& request);

    // While a request waits: aborts the exchange, which is then used up, and lets the request
    // throw ClientSessionAbortException at once. Otherwise it does nothing.
    void abort();

    void onResponse(const ClientSessionResult& result, std::exception_ptr failure) override;

private:
    std::shared_ptr<AsyncExchangeState> state_;
    std::mutex requestLock_;  // only ever tried: turns a concurrent request away
};

// Exchange threads that have not ended yet.
int RunningAsyncExchanges();

}  // namespace lx::orvane
