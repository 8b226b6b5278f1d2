#include "exchange/HttpSessionFactory.h"

#include <mutex>
#include <string>

#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>

#include "exchange/ClientSession.h"
#include "exchange/TlsContextCache.h"
#include "base/AgentSettings.h"
#include "base/ProxyFile.h"

namespace lx::orvane {

const char* const kCipherList = "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH";

namespace {

void InitializeTlsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { Poco::Net::initializeSSL(); });
}

// A plain session whose abort, called from another thread, only shuts the socket down. The
// worker blocked on it then fails or sees the end of the stream, and the descriptor is closed
// when the last owner lets the session go, never while another thread may still use it.
class ShutdownOnAbortSession : public Poco::Net::HTTPClientSession, public AbortMark {
public:
    using Poco::Net::HTTPClientSession::HTTPClientSession;
    void abort() override {
        markAborted();
        socket().shutdown();
    }
};

// The TLS session's own abort already shuts the connection down without touching the TLS state.
//
// The connection offers the TLS session kept for its host and port under its context, and once
// a reply has come, keeps the connection's own session for the next one: read after the reply's
// header, as a TLS 1.3 server's session tickets arrive after the handshake. A connection that
// fails after offering a session makes the next one start afresh.
class MarkedHttpsSession : public Poco::Net::HTTPSClientSession, public AbortMark {
public:
    MarkedHttpsSession(const std::string& host, Poco::UInt16 port, const ClientTls& tls)
        : MarkedHttpsSession(host, port, tls, tls.sessions->find(host, port)) {}

    void abort() override {
        markAborted();
        Poco::Net::HTTPSClientSession::abort();
    }

    std::istream& receiveResponse(Poco::Net::HTTPResponse& response) override {
        std::istream& in = Poco::Net::HTTPSClientSession::receiveResponse(response);
        try {
            sessions_->keep(getHost(), getPort(), Poco::Net::SecureStreamSocket(socket()).currentSession());
        } catch (const Poco::Exception&) {
            // no TLS session to keep: the next connection makes a full handshake
        }
        return in;
    }

protected:
    void connect(const Poco::Net::SocketAddress& address) override {
        try {
            Poco::Net::HTTPSClientSession::connect(address);
        } catch (...) {
            sessions_->forget(getHost(), getPort(), offered_);
            throw;
        }
    }

private:
    MarkedHttpsSession(const std::string& host, Poco::UInt16 port, const ClientTls& tls, Poco::Net::Session::Ptr offered)
        : Poco::Net::HTTPSClientSession(host, port, tls.context, offered), sessions_(tls.sessions), offered_(offered) {}

    std::shared_ptr<TlsSessionStore> sessions_;
    Poco::Net::Session::Ptr offered_;
};

}  // namespace

std::optional<Poco::Net::HTTPClientSession::ProxyConfig> ProxyConfigOf(const HttpSessionOptions& options) {
    if (options.proxyHost.empty() || options.proxyPort == 0) return std::nullopt;
    if (options.proxyPort > 65535) {
        throw Poco::Exception("The proxy port " + std::to_string(options.proxyPort) + " is outside 1 to 65535.");
    }
    Poco::Net::HTTPClientSession::ProxyConfig proxy;
    proxy.host = options.proxyHost;
    proxy.port = static_cast<Poco::UInt16>(options.proxyPort);
    if (!options.proxyUser.empty() && !options.proxyPassword.empty()) {
        proxy.username = options.proxyUser;
        proxy.password = options.proxyPassword;
        proxy.authMethod = Poco::Net::HTTPClientSession::PROXY_AUTH_HTTP_BASIC;
    } else {
        // Without this POCO would still send empty Basic credentials.
        proxy.authMethod = Poco::Net::HTTPClientSession::PROXY_AUTH_NONE;
    }
    return proxy;
}

Poco::SharedPtr<Poco::Net::HTTPClientSession> CreateHttpSession(const Poco::URI& uri,
                                                                const HttpSessionOptions& options) {
    const auto proxy = ProxyConfigOf(options);
    Poco::SharedPtr<Poco::Net::HTTPClientSession> session;
    if (uri.getScheme() == "https") {
        InitializeTlsOnce();
        session = new MarkedHttpsSession(uri.getHost(), uri.getPort(),
                                         ClientTlsContext(options.verify, options.caLocation));
    } else {
        session = new ShutdownOnAbortSession(uri.getHost(), uri.getPort());
    }
    if (proxy) session->setProxyConfig(*proxy);
    return session;
}

bool WasAborted(const Poco::Net::HTTPClientSession& session) {
    const auto* mark = dynamic_cast<const AbortMark*>(&session);
    return mark && mark->aborted();
}

HttpSessionOptions CurrentHttpSessionOptions() {
    HttpSessionOptions options;
    const AgentSettings& settings = GetAgentSettings();
    options.verify = settings.HttpsVerification.value;
    options.caLocation = GetCertificateFilePath();
    const ProxyRecord& proxy = GetProxyRecord();
    options.proxyHost = proxy.Host.value;
    options.proxyPort = proxy.Port.value;
    options.proxyUser = proxy.Username.value;
    options.proxyPassword = proxy.Password.value;
    return options;
}

}  // namespace lx::orvane
