#pragma once
// A small forward proxy on 127.0.0.1: absolute-form HTTP requests ("POST http://host:port/path")
// are passed on in origin form, CONNECT opens a tunnel (for HTTPS). Optionally it demands Basic
// credentials and answers 407 without them. It passes on only to loopback addresses.
#include "lxtest/server/Recorder.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lxtest::server {

struct ProxyCredentials {
    std::string user;
    std::string password;
};

struct ProxiedRequest {
    std::string method, target, version;  // request line as the proxy received it
    Fields headers;
    bool authorized = false;               // credentials matched (or none were demanded)
    int status = 0;                        // what the proxy answered itself: 200 (tunnel or forwarded), 400, 403, 407, 502
    std::string header(const std::string& name) const { return FindHeader(headers, name); }
    bool hasHeader(const std::string& name) const;
};

class ForwardProxy {
public:
    explicit ForwardProxy(std::optional<ProxyCredentials> credentials = std::nullopt);
    ~ForwardProxy();
    ForwardProxy(const ForwardProxy&) = delete;
    ForwardProxy& operator=(const ForwardProxy&) = delete;

    std::uint16_t port() const;
    std::vector<ProxiedRequest> requests() const;
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    // Stops accepting, ends open tunnels and joins every thread. Idempotent.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lxtest::server
