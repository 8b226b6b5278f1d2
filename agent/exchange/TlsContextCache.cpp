#include "exchange/TlsContextCache.h"

#include <openssl/x509.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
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
    Poco::Net::Context::Ptr context;
};

// Bounded by the number of distinct settings a process sees; a changed file replaces its entry.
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
    // No certificate handler is installed: a chain that does not verify is refused, never put
    // to a prompt.
    return new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
}

}  // namespace

Poco::Net::Context::Ptr ClientTlsContext(bool verify, const std::string& caLocation) {
    const FileStamp ca = FileStamp::Of(caLocation), defaults = FileStamp::Of(X509_get_default_cert_file());
    const auto key = std::make_pair(verify, caLocation);
    Cache& cache = TheCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.contexts.find(key);
        if (it != cache.contexts.end() && it->second.ca == ca && it->second.defaults == defaults)
            return it->second.context;
    }
    // Built outside the lock: loading CAs takes a while, and two threads building the same
    // context at once only build it twice.
    Poco::Net::Context::Ptr context = Build(verify, caLocation);
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.contexts[key] = Kept{ca, defaults, context};
    return context;
}

}  // namespace lx::orvane
