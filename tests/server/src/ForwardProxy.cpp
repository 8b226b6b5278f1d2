/*
 * Runs the proxy on one accept thread plus one worker thread per connection; all of them poll in
 * 100 ms steps and watch the shared `stopping` flag. A worker reads one request head and checks
 * credentials. It then forwards an absolute-form request with a rewritten head or answers a
 * CONNECT, and copies bytes both ways until one side ends. Each answer the proxy gives itself is
 * recorded first, under the mutex that also guards the worker list, and the condition variable
 * wakes waitForRequests.
 */
#include "lxtest/server/ForwardProxy.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/NumberParser.h>
#include <Poco/URI.h>

#include <poll.h>
#include <strings.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace lxtest::server {

bool ProxiedRequest::hasHeader(const std::string& name) const {
    for (const auto& entry : headers)
        if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return true;
    return false;
}

namespace {

constexpr int PollMs = 100;
constexpr std::size_t MaxHead = 64 * 1024;
constexpr auto IdleLimit = std::chrono::seconds(60);

// sendBytes may take only part of the data, so it loops; a zero or negative count gives false and
// leaves the rest unsent.
bool SendAll(Poco::Net::StreamSocket& socket, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const int n = socket.sendBytes(data + done, static_cast<int>(size - done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SendAll(Poco::Net::StreamSocket& socket, const std::string& text) {
    return SendAll(socket, text.data(), text.size());
}

// Lines come from getline on CRLF text, so "\r" is stripped at the end only; e.g. " Basic abc\r"
// gives "Basic abc".
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// `extra` must end in CRLF. StatusReply(403, "Forbidden") gives the status line, "Content-Length:
// 0" and "Connection: close", then the blank line.
std::string StatusReply(int status, const char* reason, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
           "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace

struct ForwardProxy::Impl {
    std::optional<ProxyCredentials> credentials;
    Poco::Net::ServerSocket listener;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<ProxiedRequest> seen;
    std::vector<std::thread> workers;

    // Waits until the socket is readable; false when the proxy stops or the time is up.
    bool waitReadable(Poco::Net::StreamSocket& socket, std::chrono::steady_clock::time_point deadline) {
        while (!stopping) {
            pollfd p{socket.impl()->sockfd(), POLLIN, 0};
            const int r = ::poll(&p, 1, PollMs);
            // A positive count also covers hang-up and error events; the receive that follows then
            // sees the end or throws.
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
            // The deadline is checked only after a quiet poll, so it may be passed by up to one
            // 100 ms step; EINTR just polls again.
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
        return false;
    }

    void record(ProxiedRequest request) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(std::move(request));
        }
        changed.notify_all();
    }

    bool authorized(const ProxiedRequest& request) const {
        if (!credentials) return true;
        const std::string value = Trim(request.header("Proxy-Authorization"));
        // A missing header trims to "" and fails here, and the scheme word compares case-blind.
        // With user "u" and password "p", "Basic dTpw" decodes to "u:p" and passes.
        if (value.size() < 6 || strncasecmp(value.c_str(), "Basic ", 6) != 0) return false;
        std::string decoded;
        try {
            std::istringstream in(Trim(value.substr(6)));
            Poco::Base64Decoder decoder(in);
            decoded.assign(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
        } catch (const Poco::Exception&) {
            return false;
        }
        return decoded == credentials->user + ":" + credentials->password;
    }

    // Copies bytes both ways until the server side closes (or the proxy stops, or all is idle).
    void relay(Poco::Net::StreamSocket& client, Poco::Net::StreamSocket& server) {
        char buffer[16384];
        bool clientOpen = true;
        auto lastActivity = std::chrono::steady_clock::now();
        while (!stopping) {
            pollfd p[2] = {{server.impl()->sockfd(), POLLIN, 0}, {client.impl()->sockfd(), POLLIN, 0}};
            // Once the client has closed its side, only the server is polled.
            const int r = ::poll(p, clientOpen ? 2 : 1, PollMs);
            if (r < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (r == 0) {
                // Only fully quiet polls count toward the 60 s idle limit; any readable event
                // resets it.
                if (std::chrono::steady_clock::now() - lastActivity > IdleLimit) return;
                continue;
            }
            lastActivity = std::chrono::steady_clock::now();
            if (p[0].revents) {
                const int n = server.receiveBytes(buffer, sizeof buffer);
                if (n <= 0 || !SendAll(client, buffer, static_cast<std::size_t>(n))) return;
            }
            if (clientOpen && p[1].revents) {
                const int n = client.receiveBytes(buffer, sizeof buffer);
                if (n <= 0) {
                    clientOpen = false;
                    // Half-close: the server learns that the client is done sending but may still
                    // answer, and that answer keeps flowing to the client.
                    server.shutdownSend();
                } else if (!SendAll(server, buffer, static_cast<std::size_t>(n))) {
                    return;
                }
            }
        }
    }

    // Takes the socket by value so the worker owns it. Poco exceptions from a vanished peer end
    // only this connection, and the client is then shut down and closed.
    void serve(Poco::Net::StreamSocket client) {
        try {
            serveOne(client);
        } catch (const Poco::Exception&) {
            // a peer went away; the record (if any) is already kept
        }
        try {
            client.shutdown();
        } catch (const Poco::Exception&) {
        }
        client.close();
    }

    void serveOne(Poco::Net::StreamSocket& client) {
        // One 30 s deadline covers both reading the head and draining a refused body.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string data;
        std::size_t headEnd = std::string::npos;
        char buffer[4096];
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            // The size limit is checked before each receive, so a head without an end can grow to
            // about MaxHead plus one 4096-byte buffer before the proxy gives up. Giving up, like
            // an early close, sends nothing and records nothing.
            if (data.size() > MaxHead || !waitReadable(client, deadline)) return;
            const int n = client.receiveBytes(buffer, sizeof buffer);
            if (n <= 0) return;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        // The head keeps the CRLF of its last header line. `rest` holds body or tunnel bytes that
        // arrived with the head; they must be passed on before relaying, or they would be lost.
        const std::string head = data.substr(0, headEnd + 2);
        std::string rest = data.substr(headEnd + 4);

        ProxiedRequest request;
        std::istringstream lines(head);
        std::string line;
        std::getline(lines, line);
        {
            std::istringstream requestLine(Trim(line));
            requestLine >> request.method >> request.target >> request.version;
        }
        while (std::getline(lines, line)) {
            const std::size_t colon = line.find(':');
            // Lines without a colon are skipped; names and values keep their case, order and
            // duplicates.
            if (colon == std::string::npos) continue;
            request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        request.authorized = authorized(request);

        if (!request.authorized) {
            // Drain a small request body first, so that the client reads our answer, not a reset.
            if (request.method != "CONNECT") {
                std::size_t length = 0;
                Poco::UInt64 parsed = 0;
                // A missing or non-numeric Content-Length drains nothing, larger lengths are
                // capped at 1 MiB, and a chunked body is not drained. The drained bytes are
                // discarded.
                if (Poco::NumberParser::tryParseUnsigned64(request.header("Content-Length"), parsed))
                    length = static_cast<std::size_t>(std::min<Poco::UInt64>(parsed, 1u << 20));
                while (rest.size() < length && waitReadable(client, deadline)) {
                    const int n = client.receiveBytes(buffer, sizeof buffer);
                    if (n <= 0) break;
                    rest.append(buffer, static_cast<std::size_t>(n));
                }
            }
            request.status = 407;
            // Because the record comes before the answer, a client that has read the answer finds
            // the record already in requests().
            record(request);
            SendAll(client, StatusReply(407, "Proxy Authentication Required",
                                        "Proxy-Authenticate: Basic realm=\"lx-test\"\r\n"));
            return;
        }

        std::string host;
        Poco::UInt16 port = 0;
        std::string forwardedHead;
        try {
            if (request.method == "CONNECT") {
                // CONNECT targets are "host:port"; a form SocketAddress cannot parse throws and
                // becomes 400.
                const Poco::Net::SocketAddress target(request.target);
                host = target.host().toString();
                port = target.port();
            } else {
                const Poco::URI uri(request.target);
                // Only http absolute-form targets are forwarded; an https or origin-form target
                // gets 400. Without a port, getPort gives the scheme's default 80.
                if (uri.getScheme() != "http" || uri.getHost().empty()) throw Poco::SyntaxException("not absolute");
                host = uri.getHost();
                port = uri.getPort();
                std::string path = uri.getPathEtc();
                if (path.empty()) path = "/";
                forwardedHead = request.method + " " + path + " " + request.version + "\r\n";
                for (const auto& [name, value] : request.headers) {
                    // Headers aimed at the proxy are dropped; all others, Host included, go on
                    // unchanged.
                    if (strcasecmp(name.c_str(), "Proxy-Authorization") == 0 ||
                        strcasecmp(name.c_str(), "Proxy-Connection") == 0)
                        continue;
                    forwardedHead += name + ": " + value + "\r\n";
                }
                forwardedHead += "\r\n";
            }
        } catch (const Poco::Exception&) {
            request.status = 400;
            record(request);
            SendAll(client, StatusReply(400, "Bad Request"));
            return;
        }

        Poco::Net::StreamSocket server;
        try {
            // A host name is resolved here. A name that fails to resolve throws and becomes 502,
            // while a resolved address outside loopback gets 403 before any connect is tried.
            const Poco::Net::SocketAddress address(host, port);
            if (!address.host().isLoopback()) {
                request.status = 403;
                record(request);
                SendAll(client, StatusReply(403, "Forbidden"));
                return;
            }
            server.connect(address, Poco::Timespan(5, 0));
        } catch (const Poco::Exception&) {
            request.status = 502;
            record(request);
            SendAll(client, StatusReply(502, "Bad Gateway"));
            return;
        }

        // 200 means the proxy reached the server; for a forwarded request the client sees the
        // server's own status, not this one.
        request.status = 200;
        const bool tunnel = request.method == "CONNECT";
        record(request);
        if (tunnel) {
            if (!SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n")) return;
        } else if (!SendAll(server, forwardedHead)) {
            return;
        }
        if (!rest.empty() && !SendAll(server, rest)) return;
        // After the first forwarded request the connection is a plain byte relay: further requests
        // on it reach the same server unparsed and unrecorded.
        relay(client, server);
        try {
            server.shutdown();
        } catch (const Poco::Exception&) {
        }
        server.close();
    }

    void acceptLoop() {
        while (!stopping) {
            try {
                if (!listener.poll(Poco::Timespan(0, PollMs * 1000), Poco::Net::Socket::SELECT_READ)) continue;
                // The worker holds the only reference, so that the socket is released on the
                // thread that uses it.
                auto client = std::make_shared<Poco::Net::StreamSocket>(listener.acceptConnection());
                std::lock_guard<std::mutex> lock(mutex);
                // Guarded because stop swaps this list out; threads stay in it until stop joins
                // them.
                workers.emplace_back([this, client = std::move(client)] { serve(*client); });
            } catch (const Poco::Exception&) {
                // a failed accept ends nothing
            }
        }
    }
};

ForwardProxy::ForwardProxy(std::optional<ProxyCredentials> credentials) : impl_(std::make_unique<Impl>()) {
    impl_->credentials = std::move(credentials);
    // Port 0 lets the system pick a free port, which is read back below before the acceptor
    // starts; address reuse is off.
    impl_->listener.bind(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    impl_->listener.listen(64);
    impl_->port = impl_->listener.address().port();
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

ForwardProxy::~ForwardProxy() { stop(); }

void ForwardProxy::stop() {
    // exchange lets only the first call do the work; later calls return at once, even while the
    // first is still joining.
    if (impl_->stopping.exchange(true)) return;
    // The acceptor is joined first so that no worker is added while the workers are joined.
    if (impl_->acceptor.joinable()) impl_->acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // The list is swapped out under the lock and joined without it, since workers need the
        // mutex to record and would block a join that held it.
        workers.swap(impl_->workers);
    }
    for (std::thread& t : workers) t.join();
    impl_->listener.close();
}

std::uint16_t ForwardProxy::port() const { return impl_->port; }

std::vector<ProxiedRequest> ForwardProxy::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A copy taken under the lock, so callers can read it while workers keep recording.
    return impl_->seen;
}

bool ForwardProxy::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // Counts every recorded request, refused ones (407, 400, 403, 502) included. The predicate
    // form copes with spurious wake-ups and gives its own result at time-out.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->seen.size() >= n; });
}

}  // namespace lxtest::server
