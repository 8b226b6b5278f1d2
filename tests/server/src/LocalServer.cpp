#include "lxtest/server/LocalServer.h"

#include "TempDir.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/ThreadPool.h>

#include <openssl/ec.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace lxtest::server {

namespace {

// Bodies above this size are refused; the agent's largest reports are a few hundred kilobytes.
constexpr std::size_t MaxBody = 32u << 20;

// Loops because sendBytes may write only part of the text; a return of 0 or less ends the send
// without error.
void SendAll(Poco::Net::StreamSocket& socket, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const int n = socket.sendBytes(text.data() + done, static_cast<int>(text.size() - done));
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Shutting the socket down ends the exchange for the client while Poco still owns the socket; an
// exception only means the peer already closed.
void ShutDown(Poco::Net::StreamSocket& socket) {
    try {
        socket.shutdown();
    } catch (const Poco::Exception&) {
        // the peer has gone already
    }
}

// The group of each TLS connection's key exchange by its socket, noted when its handshake is
// done (on the serving thread, before its request is read).
class KeyExchanges {
public:
    // Keyed by file descriptor: a later connection reusing the number overwrites the entry, so
    // of() gives the newest handshake's group on that descriptor.
    void note(int socket, std::string group) {
        std::lock_guard<std::mutex> lock(mutex_);
        groups_[socket] = std::move(group);
    }
    // Returns an empty string when no handshake was noted for the descriptor.
    std::string of(int socket) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = groups_.find(socket);
        return it == groups_.end() ? std::string() : it->second;
    }
    // Notes the handshakes made under an OpenSSL server context.
    void watch(SSL_CTX* context) {
        // Stores this in the context's extra data so the static callback, which receives only the
        // SSL object, can find its KeyExchanges; the object must outlive the context's handshakes.
        SSL_CTX_set_ex_data(context, Index(), this);
        SSL_CTX_set_info_callback(context, &KeyExchanges::HandshakeDone);
    }

private:
    static int Index() {
        // The slot index is allocated once per process and shared by every watched context.
        static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return index;
    }
    // "P-256", "P-384", "P-521", else OpenSSL's short name ("X25519", "X448"); "" for none (a
    // resumed TLS 1.2 session makes no key exchange).
    static std::string Name(int nid) {
        if (nid <= 0) return "";
        if (const char* nist = EC_curve_nid2nist(nid)) return nist;
        const char* name = OBJ_nid2sn(nid);
        return name ? name : "";
    }
    static void HandshakeDone(const SSL* ssl, int where, int) {
        // The info callback fires for many handshake and alert events; only completion matters
        // here.
        if (!(where & SSL_CB_HANDSHAKE_DONE)) return;
        auto* self = static_cast<KeyExchanges*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), Index()));
        SSL* connection = const_cast<SSL*>(ssl);
        // Nothing is noted when the context carries no KeyExchanges.
        if (self) self->note(SSL_get_fd(connection), Name(static_cast<int>(SSL_get_negotiated_group(connection))));
    }

    mutable std::mutex mutex_;
    std::map<int, std::string> groups_;
};

}  // namespace

struct LocalServer::Impl {
    // pcCode and pollingInterval are changed by setters under mutex, so choose reads them under
    // the same lock.
    LocalServerOptions options;
    // Created only when no certificate folder was given; it lives as long as the server so the
    // generated key and certificate files remain.
    std::optional<lxtest::TempDir> tempDir;
    TestCertificate certificate;
    // Lets the destructor undo initializeSSL only when the constructor called it.
    bool sslInitialized = false;
    KeyExchanges keyExchanges;
    Recorder recorder;

    mutable std::mutex mutex;  // guards what follows
    std::map<std::string, std::deque<Reply>> queues;
    // (kind, serial, product) -> replies for that monitor's reports of that kind
    std::map<std::tuple<std::string, std::string, std::string>, std::deque<Reply>> reportQueues;
    std::map<std::string, Reply> defaults;
    std::function<std::optional<Reply>(const RecordedRequest&)> responder;
    std::function<void(const RecordedRequest&)> observer;
    std::condition_variable stopSignal;
    // Set once by stop; sleepFor wakes on it so delayed replies end early.
    bool stopping = false;

    // Declared before server so the pool is destroyed after the server that runs connections on
    // it.
    std::unique_ptr<Poco::ThreadPool> pool;
    std::unique_ptr<Poco::Net::HTTPServer> server;
    std::uint16_t port = 0;

    // Sleeps unless the server stops first; false when it stopped.
    bool sleepFor(std::chrono::milliseconds delay) {
        // wait_for with a predicate returns the predicate's value, true once stopping is set; a
        // zero delay just checks the flag.
        std::unique_lock<std::mutex> lock(mutex);
        return !stopSignal.wait_for(lock, delay, [&] { return stopping; });
    }

    void sendPieces(const Reply& reply, Poco::Net::StreamSocket& socket) {
        for (std::size_t index = 0;; ++index) {
            // The interval separates pieces: there is none before the first one, and a stop during
            // the wait ends the reply.
            if (index > 0 && !sleepFor(reply.pieceInterval)) return;
            const std::optional<std::string> piece = reply.pieces(index);
            if (!piece) return;
            try {
                for (std::size_t done = 0; done < piece->size();) {
                    const int n = socket.sendBytes(piece->data() + done, static_cast<int>(piece->size() - done));
                    // A short send, a nullopt piece or a Poco exception each end the reply; the
                    // caller then shuts the socket down.
                    if (n <= 0) return;
                    done += static_cast<std::size_t>(n);
                }
            } catch (const Poco::Exception&) {
                return;  // the peer has gone
            }
        }
    }

    Reply choose(const RecordedRequest& request) {
        std::function<std::optional<Reply>(const RecordedRequest&)> ask;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Report queues are tried first, keyed by report kind and the monitor's serial and
            // product.
            if (request.command == "ClientReport") {
                std::string kind = request.reportType();
                // Both monitor report types share the MonitorReport key, so one scripted reply
                // serves either.
                if (kind == "SimpleMonitorInfo" || kind == "DetailMonitorInfo") kind = MonitorReport;
                auto it = reportQueues.find({kind, request.monitorSerial(), request.monitorProduct()});
                if (it != reportQueues.end() && !it->second.empty()) {
                    Reply reply = std::move(it->second.front());
                    it->second.pop_front();
                    return reply;
                }
            }
            // The command's own queue wins over the AnyCommand queue; each scripted reply is used
            // once and removed.
            for (const std::string& key : {request.command, std::string(AnyCommand)}) {
                auto it = queues.find(key);
                if (it != queues.end() && !it->second.empty()) {
                    Reply reply = std::move(it->second.front());
                    it->second.pop_front();
                    return reply;
                }
            }
            // The responder is copied and called after the lock is released: the mutex is not
            // recursive, so a responder that scripts replies or sets defaults would otherwise
            // deadlock.
            ask = responder;
        }
        if (ask) {
            // A responder returning nullopt passes the request on to the defaults.
            if (std::optional<Reply> reply = ask(request)) return *reply;
        }
        std::lock_guard<std::mutex> lock(mutex);
        auto it = defaults.find(request.command);
        // Defaults are copied, not consumed, so they answer every later request for that command.
        if (it != defaults.end()) return it->second;
        if (request.command == "RegisterPC") return Reply::Xml(RegisterPCReply(options.pcCode));
        if (request.command == "ClientReport") {
            if (request.reportType() == "PCInfo") return Reply::Xml(PCInfoReply(options.pollingInterval));
            return Reply::Xml(ClientReportReply());
        }
        if (request.command == "CheckConnectability") return Reply::Xml(ConnectabilityReply());
        // Any other command gets a plain-text 400.
        Reply unknown = Reply::Xml("Unknown command.\n", 400);
        unknown.contentType = "text/plain";
        return unknown;
    }

    void answer(const Reply& reply, Poco::Net::StreamSocket& socket, Poco::Net::HTTPServerResponse& response) {
        // Connections are never reused, so each request arrives on its own connection.
        response.setKeepAlive(false);
        // A stop during the delay closes the connection without sending anything.
        if (reply.delayBeforeHeaders.count() > 0 && !sleepFor(reply.delayBeforeHeaders)) {
            ShutDown(socket);
            return;
        }
        if (reply.closeWithoutReply) {
            ShutDown(socket);
            return;
        }
        // Raw, piecewise and close-only replies skip Poco's response entirely, so only their own
        // bytes reach the socket.
        if (reply.raw) {
            SendAll(socket, *reply.raw);
            ShutDown(socket);
            return;
        }
        if (reply.pieces) {
            sendPieces(reply, socket);
            ShutDown(socket);
            return;
        }
        const std::string body = EncodeBody(reply);
        const auto status = static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status);
        response.setStatusAndReason(status, Poco::Net::HTTPResponse::getReasonForStatus(status));
        response.setContentType(reply.contentType);
        // With labelEncoding false, no Content-Encoding header is set whatever encoding the reply
        // names.
        if (reply.encoding != Reply::Encoding::Identity && reply.labelEncoding)
            response.set("Content-Encoding", reply.encoding == Reply::Encoding::Gzip ? "gzip" : "deflate");
        // Reply headers are set after the built-in ones, so they can replace Content-Type or
        // Content-Encoding.
        for (const auto& [name, value] : reply.headers) response.set(name, value);
        switch (reply.framing) {
        // The announced length is the full body even when closeAfterBodyBytes cuts the sending
        // short.
        case Reply::Framing::ContentLength: response.setContentLength64(body.size()); break;
        case Reply::Framing::Chunked: response.setChunkedTransferEncoding(true); break;
        case Reply::Framing::CloseDelimited: break;
        }

        std::size_t sendBytes = body.size();
        // For example, a 100-byte body with closeAfterBodyBytes 40 announces 100, sends 40, then
        // shuts the socket.
        if (reply.closeAfterBodyBytes) sendBytes = std::min(sendBytes, *reply.closeAfterBodyBytes);
        std::size_t firstPart = sendBytes;
        // A mid-body delay splits the sent bytes in half: 40 becomes 20, a pause, then 20; a
        // one-byte body has firstPart 0, so only headers go out before the pause.
        if (reply.delayMidBody.count() > 0) firstPart = sendBytes / 2;

        // send() produces the status line and headers; the flush pushes them and the first part
        // out before any pause.
        std::ostream& out = response.send();
        out.write(body.data(), static_cast<std::streamsize>(firstPart));
        out.flush();
        if (firstPart < sendBytes) {
            if (!sleepFor(reply.delayMidBody)) {
                ShutDown(socket);
                return;
            }
            out.write(body.data() + firstPart, static_cast<std::streamsize>(sendBytes - firstPart));
            out.flush();
        }
        if (reply.closeAfterBodyBytes) ShutDown(socket);
    }

    void handle(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
        // The cast exposes the connection's socket for the paths that write to it directly.
        auto& requestImpl = dynamic_cast<Poco::Net::HTTPServerRequestImpl&>(request);
        Poco::Net::StreamSocket& socket = requestImpl.socket();

        Fields headers;
        for (const auto& entry : request) headers.emplace_back(entry.first, entry.second);
        std::string body;
        std::istream& in = request.stream();
        char buffer[8192];
        // read fails on the last partial block, but gcount still holds its bytes, so the condition
        // keeps those too.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            body.append(buffer, static_cast<std::size_t>(in.gcount()));
            // An oversized request is answered 413, and none of the later steps (recording,
            // observer, reply choice) run for it.
            if (body.size() > MaxBody) {
                response.setKeepAlive(false);
                response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE);
                response.setContentLength(0);
                response.send();
                return;
            }
        }

        RecordedRequest record = MakeRecord(request.getMethod(), request.getURI(), request.getVersion(),
                                            std::move(headers), std::move(body));
        record.secure = options.https;
        if (options.https) {
            // sessionWasReused asks the TLS layer whether this connection resumed an earlier
            // session.
            record.resumed = Poco::Net::SecureStreamSocket(socket).sessionWasReused();
            // Looked up by descriptor, which at this point identifies the current connection.
            record.group = keyExchanges.of(socket.impl()->sockfd());
        }
        record.peer = request.clientAddress().toString();
        // index holds what Recorder::add returns for this record, so the observer and responder
        // see the same value.
        record.index = recorder.add(record);
        std::function<void(const RecordedRequest&)> notify;
        {
            std::lock_guard<std::mutex> lock(mutex);
            notify = observer;
        }
        // The observer runs without the lock and before the reply is chosen.
        if (notify) notify(record);
        answer(choose(record), socket, response);
    }
};

namespace {

class Handler : public Poco::Net::HTTPRequestHandler {
public:
    explicit Handler(LocalServer::Impl& impl) : impl_(impl) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        try {
            impl_.handle(request, response);
        } catch (const Poco::Exception&) {
            // The client went away while we were answering; nothing to record.
        }
    }

private:
    LocalServer::Impl& impl_;
};

class HandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit HandlerFactory(LocalServer::Impl& impl) : impl_(impl) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        // A new Handler for each request; all of them share the one Impl.
        return new Handler(impl_);
    }

private:
    LocalServer::Impl& impl_;
};

}  // namespace

LocalServer::LocalServer(LocalServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    Impl& impl = *impl_;
    // Binds to loopback only; an options.port of 0 gets a free port, read back below.
    const Poco::Net::SocketAddress address("127.0.0.1", impl.options.port);
    Poco::Net::ServerSocket socket;
    if (impl.options.https) {
        std::filesystem::path folder = impl.options.certificateFolder;
        // Without a certificate folder, a temporary one is created and kept in tempDir.
        if (folder.empty()) {
            impl.tempDir.emplace("lx-local-server");
            folder = impl.tempDir->path();
        }
        impl.certificate = TestCertificate::Create(folder);
        // Initialized before the Context is built; sslInitialized pairs this with the destructor's
        // uninitializeSSL.
        Poco::Net::initializeSSL();
        impl.sslInitialized = true;
        Poco::Net::Context::Params params;
        params.privateKeyFile = impl.certificate.keyFile;
        params.certificateFile = impl.certificate.certificateFile;
        // On a server, VERIFY_NONE means client certificates are not requested.
        params.verificationMode = Poco::Net::Context::VERIFY_NONE;
        params.verificationDepth = 9;
        params.loadDefaultCAs = false;
        params.cipherList = "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH";
        // options.groups limits the key-exchange groups the server accepts, which KeyExchanges
        // then reports.
        params.ecdhCurve = impl.options.groups;
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, params);
        // Watching starts before the listening socket exists, so no handshake goes unnoted.
        impl.keyExchanges.watch(context->sslContext());
        socket = Poco::Net::SecureServerSocket(address, 64, context);
    } else {
        socket = Poco::Net::ServerSocket(address, 64);
    }
    impl.port = socket.address().port();

    // At least two request threads; the pool allows one more thread than the server's maximum.
    const int threads = std::max(2, impl.options.maxThreads);
    impl.pool = std::make_unique<Poco::ThreadPool>(2, threads + 1, 60);
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(threads);
    params->setMaxQueued(128);
    // Keep-alive is off here as well as per response, so each connection serves one request; idle
    // connections time out after 30 s.
    params->setKeepAlive(false);
    params->setTimeout(Poco::Timespan(30, 0));
    // The factory holds a reference to impl, which the unique_ptr keeps at a fixed address for the
    // server's whole life.
    impl.server = std::make_unique<Poco::Net::HTTPServer>(new HandlerFactory(impl), *impl.pool, socket, params);
    impl.server->start();
}

LocalServer::~LocalServer() {
    stop();
    // Stopping first means no handler still uses OpenSSL when it is uninitialized.
    if (impl_->sslInitialized) Poco::Net::uninitializeSSL();
}

void LocalServer::stop() {
    Impl& impl = *impl_;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        // A second call returns at once, so an explicit stop followed by the destructor's call is
        // harmless.
        if (impl.stopping) return;
        impl.stopping = true;
    }
    // Wakes every sleepFor so delayed replies end; stopAll(true) then also aborts open
    // connections, and joinAll waits for the pool threads.
    impl.stopSignal.notify_all();
    impl.server->stopAll(true);
    impl.pool->joinAll();
}

std::uint16_t LocalServer::port() const { return impl_->port; }
bool LocalServer::https() const { return impl_->options.https; }

std::string LocalServer::url(const std::string& path) const {
    return std::string(https() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::string LocalServer::certificateFile() const { return impl_->certificate.certificateFile; }
// Returns the certificate's hashedFolder, not the folder passed in the options.
std::string LocalServer::certificateFolder() const { return impl_->certificate.hashedFolder; }

Recorder& LocalServer::recorder() { return impl_->recorder; }
const Recorder& LocalServer::recorder() const { return impl_->recorder; }

void LocalServer::script(const std::string& command, Reply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replies queue per command and are used in order, one per request.
    impl_->queues[command].push_back(std::move(reply));
}

std::size_t LocalServer::pendingScripts(const std::string& command) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->queues.find(command);
    return it == impl_->queues.end() ? 0 : it->second.size();
}

void LocalServer::scriptReport(const std::string& kind, const std::string& serial, const std::string& product,
                               Reply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // kind must match the key choose builds: MonitorReport for either monitor report type.
    impl_->reportQueues[{kind, serial, product}].push_back(std::move(reply));
}

std::size_t LocalServer::pendingReportScripts(const std::string& kind, const std::string& serial,
                                              const std::string& product) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->reportQueues.find({kind, serial, product});
    return it == impl_->reportQueues.end() ? 0 : it->second.size();
}

void LocalServer::setDefault(const std::string& command, Reply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replaces any earlier default for the command.
    impl_->defaults[command] = std::move(reply);
}

void LocalServer::setResponder(std::function<std::optional<Reply>(const RecordedRequest&)> responder) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->responder = std::move(responder);
}

void LocalServer::setPollingInterval(std::optional<std::string> pollingInterval) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Affects the built-in PCInfo reply from the next request on.
    impl_->options.pollingInterval = std::move(pollingInterval);
}

void LocalServer::setPCCode(std::string pcCode) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Affects the built-in RegisterPC reply from the next request on.
    impl_->options.pcCode = std::move(pcCode);
}

void LocalServer::setObserver(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

}  // namespace lxtest::server
