#pragma once
// Builds the HTTP or HTTPS session of one exchange with the management server: TLS context,
// proxy and credentials. Shared by every path that talks to the server.
#include <atomic>
#include <optional>
#include <string>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/SharedPtr.h>
#include <Poco/URI.h>

namespace lx::orvane {

struct HttpSessionOptions {
    // Verify the server's certificate chain (and its host name, except for loopback hosts).
    bool verify = true;
    // A CA file or a hashed CA folder used beside the system's default CAs; "" for none.
    std::string caLocation;
    // Proxy used only when the host is non-empty and the port non-zero (see ProxyConfigOf).
    std::string proxyHost;
    unsigned proxyPort = 0;
    // Credentials sent only when both are non-empty.
    std::string proxyUser;
    std::string proxyPassword;
};

// Set on a session the moment another thread aborts it, before its socket is shut down.
class AbortMark {
public:
    virtual ~AbortMark() = default;
    bool aborted() const { return aborted_.load(); }

protected:
    void markAborted() { aborted_.store(true); }

private:
    std::atomic<bool> aborted_{false};
};

// True when the session was made by CreateHttpSession and has been aborted since.
bool WasAborted(const Poco::Net::HTTPClientSession& session);

// The cipher list of every TLS context the agent makes.
extern const char* const kCipherList;

// The proxy an exchange goes through: none when the host is empty or the port 0, else the host
// and port with Basic credentials when both the user and the password are set. Any other port
// outside 1 to 65535 throws Poco::Exception naming the port: a configured proxy is never
// bypassed. Every path that makes a session for the server applies this.
std::optional<Poco::Net::HTTPClientSession::ProxyConfig> ProxyConfigOf(const HttpSessionOptions& options);

// A new, unconnected session for the URI's host and port: TLS when the scheme is "https", plain
// HTTP otherwise, with the proxy of ProxyConfigOf. Over TLS it offers the session kept for that
// host and port under the same context (ClientTlsContext), and once its reply has come it keeps
// its own for the next exchange; the server decides whether it resumes. Throws Poco::Exception
// (a CA location that cannot be loaded, a proxy port out of range).
Poco::SharedPtr<Poco::Net::HTTPClientSession> CreateHttpSession(const Poco::URI& uri,
                                                                const HttpSessionOptions& options);

// The options of the synchronous exchange: TLS from the settings, proxy from the proxy record.
HttpSessionOptions CurrentHttpSessionOptions();

}  // namespace lx::orvane
