#include "exchange/TlsContextCache.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <tuple>

#include "exchange/HttpSessionFactory.h"

namespace lx::orvane {

namespace {

// What tells a file or folder that changed on disk: absent, or device, inode, size and the
// modification and change times.
struct FileStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0, changed = 0;  // nanoseconds

    static FileStamp Of(const std::string& path) {
        FileStamp s;
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
        s.present = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        s.changed = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        return s;
    }
    bool operator==(const FileStamp& o) const {
        return std::tie(present, device, inode, size, modified, changed) ==
               std::tie(o.present, o.device, o.inode, o.size, o.modified, o.changed);
    }
};

struct Kept {
    FileStamp ca, defaults;
    ClientTls tls;
};

// Bounded by the number of distinct settings a process sees; a changed file replaces its entry,
// and so its sessions.
// Never destroyed: OpenSSL may be cleaned up before the static objects at exit.
struct Cache {
    std::mutex mutex;
    std::map<std::pair<bool, std::string>, Kept> contexts;
};
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

Poco::Net::Context::Ptr Build(bool verify, const std::string& caLocation) {
    Poco::Net::Context::Params params;
    params.caLocation = caLocation;
    params.verificationMode = verify ? Poco::Net::Context::VERIFY_RELAXED : Poco::Net::Context::VERIFY_NONE;
    params.verificationDepth = 9;
    params.loadDefaultCAs = true;
    params.cipherList = kCipherList;
    // POCO's five key-exchange groups in OpenSSL's own order: X25519 first, as OpenSSL and curl
    // offer it, since even a resumed TLS 1.3 handshake makes a key exchange and X25519's is the
    // cheapest. A server that allows only another group answers with a HelloRetryRequest, so the
    // order changes what a server sees first, never which servers are reached.
    params.ecdhCurve = "X25519:P-256:X448:P-521:P-384";
    // No certificate handler is installed: a chain that does not verify is refused, never put
    // to a prompt.
    Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
    // Client caching on, so that a session is offered at all; the sessions are kept in the
    // context's own store, not in OpenSSL's.
    SSL_CTX_set_session_cache_mode(context->sslContext(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    return context;
}

}  // namespace

Poco::Net::Session::Ptr TlsSessionStore::find(const std::string& host, Poco::UInt16 port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find({host, port});
    return it == sessions_.end() ? Poco::Net::Session::Ptr() : it->second;
}

void TlsSessionStore::keep(const std::string& host, Poco::UInt16 port, Poco::Net::Session::Ptr session) {
    if (!session || SSL_SESSION_is_resumable(session->sslSession()) != 1) return;
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_[{host, port}] = std::move(session);
}

void TlsSessionStore::forget(const std::string& host, Poco::UInt16 port, const Poco::Net::Session::Ptr& offered) {
    if (!offered) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find({host, port});
    if (it != sessions_.end() && it->second == offered) sessions_.erase(it);
}

ClientTls ClientTlsContext(bool verify, const std::string& caLocation) {
    const FileStamp ca = FileStamp::Of(caLocation), defaults = FileStamp::Of(X509_get_default_cert_file());
    const auto key = std::make_pair(verify, caLocation);
    Cache& cache = TheCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.contexts.find(key);
        if (it != cache.contexts.end() && it->second.ca == ca && it->second.defaults == defaults)
            return it->second.tls;
    }
    // Built outside the lock: loading CAs takes a while, and two threads building the same
    // context at once only build it twice.
    ClientTls tls{Build(verify, caLocation), std::make_shared<TlsSessionStore>()};
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.contexts[key] = Kept{ca, defaults, tls};
    return tls;
}

}  // namespace lx::orvane
