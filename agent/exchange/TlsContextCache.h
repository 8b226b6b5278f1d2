#pragma once
// The client TLS contexts of the process: one per distinct verification mode and CA location,
// built on first use and kept, so that an exchange does not load the CA certificates again; and
// with each context the TLS sessions it made, so that the next connection to the same server
// resumes one instead of making a full handshake.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <Poco/Net/Context.h>
#include <Poco/Net/Session.h>
#include <Poco/Types.h>

namespace lx::orvane {

// The resumable TLS sessions of one client context, one per server host and port: the session of
// the last connection there whose reply came. Only connections made with that context put
// sessions in, so a session is only ever offered again under the verification (mode and CAs)
// that accepted its handshake, and a context built anew starts with none. Safe to use from any
// thread.
class TlsSessionStore {
public:
    // The session to offer on the next connection to host and port; null when there is none.
    Poco::Net::Session::Ptr find(const std::string& host, Poco::UInt16 port) const;
    // Keeps session for host and port in place of the one before; a null session, or one that
    // cannot be resumed, is not kept and leaves the one before.
    void keep(const std::string& host, Poco::UInt16 port, Poco::Net::Session::Ptr session);
    // Forgets the session of host and port when it is still offered, a connection that offered
    // it having failed.
    void forget(const std::string& host, Poco::UInt16 port, const Poco::Net::Session::Ptr& offered);

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, Poco::UInt16>, Poco::Net::Session::Ptr> sessions_;
};

struct ClientTls {
    Poco::Net::Context::Ptr context;
    std::shared_ptr<TlsSessionStore> sessions;  // of this context only
};

// The client context for `verify` and `caLocation` (a CA file, a hashed CA folder, or "" for
// none; the system's default CAs are always loaded), with the agent's cipher list, no
// certificate handler and client session caching on, and its session store. A context is built
// anew (with an empty store) when its CA file or folder, or the system's default CA file, has
// changed on disk since (another file, size or modification time), so a new setting or a new
// file takes effect at the next exchange. Throws Poco::Exception when the CA location cannot be
// loaded; nothing is kept then. Safe to call from any thread.
ClientTls ClientTlsContext(bool verify, const std::string& caLocation);

}  // namespace lx::orvane
