#pragma once
// A scripted management server on 127.0.0.1 over HTTP or HTTPS.
//
// Every request is recorded (Recorder.h) before it is answered. The reply for a request is, in this
// order: the next reply queued for that report of its monitor (scriptReport), the next scripted
// reply queued for its command, the next one queued for any command, the
// responder's answer, or the default for its command (RegisterPC: Result 0 with the PC code;
// ClientReport of Type "PCInfo": Result 0 with the PollingInterval when one is set; any other
// ClientReport: Result 0 and no commands; CheckConnectability: Connectability 1). A request whose
// command is none of these gets 400.
//
// Over HTTPS the server hands out TLS session tickets, so a client may resume its session on the
// next connection; each request records whether it came on a resumed session and the group of
// its connection's key exchange. The groups the server allows are a setting, so a test can make
// a client fall back from the group it offers first.
#include "lxtest/server/Recorder.h"
#include "lxtest/server/Replies.h"
#include "lxtest/server/TestCertificate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lxtest::server {

struct LocalServerOptions {
    bool https = false;
    std::uint16_t port = 0;               // 0: a free port chosen by the system
    std::string certificateFolder;        // where the HTTPS certificate goes; empty: a temporary folder
    std::string pcCode = "PC-0001";
    std::optional<std::string> pollingInterval;  // handed out in PCInfo replies when set
    int maxThreads = 16;
    // HTTPS: the key-exchange groups the server allows, in OpenSSL's notation ("X448",
    // "X25519:P-256"); empty: POCO's default list. A name OpenSSL does not know fails the start.
    std::string groups;
};

class LocalServer {
public:
    // Matches any command in `script`.
    static constexpr const char* AnyCommand = "*";

    explicit LocalServer(LocalServerOptions options = {});
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::uint16_t port() const;
    bool https() const;
    // "http[s]://127.0.0.1:<port><path>"
    std::string url(const std::string& path = "/agent") const;
    // The server certificate (PEM), for the agent's CertificateFile setting; "" over plain HTTP.
    std::string certificateFile() const;
    // A CA folder holding the certificate under its hash name; "" over plain HTTP.
    std::string certificateFolder() const;

    Recorder& recorder();
    const Recorder& recorder() const;

    // Queues a reply used once for the next request of that command ("RegisterPC", "ClientReport",
    // "CheckConnectability", or AnyCommand).
    void script(const std::string& command, Reply reply);
    std::size_t pendingScripts(const std::string& command) const;
    // Report kinds of scriptReport: a monitor report ("SimpleMonitorInfo" or "DetailMonitorInfo")
    // or a command-set report.
    static constexpr const char* MonitorReport = "MonitorInfo";
    static constexpr const char* CommandSetAReport = "CommandSetA";
    static constexpr const char* CommandSetBReport = "CommandSetB";
    // Queues a reply used once for the next "ClientReport" of that kind from that monitor.
    void scriptReport(const std::string& kind, const std::string& serial, const std::string& product, Reply reply);
    std::size_t pendingReportScripts(const std::string& kind, const std::string& serial,
                                     const std::string& product) const;
    // Replaces the default reply of one command for good.
    void setDefault(const std::string& command, Reply reply);
    // Consulted after the queues; nullopt falls through to the default.
    void setResponder(std::function<std::optional<Reply>(const RecordedRequest&)> responder);
    void setPollingInterval(std::optional<std::string> pollingInterval);
    void setPCCode(std::string pcCode);
    // Called on the serving thread after each request is recorded.
    void setObserver(std::function<void(const RecordedRequest&)> observer);

    // Stops accepting, cuts stalled replies short and waits for the serving threads. Idempotent.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lxtest::server
