#pragma once
// A listening socket on 127.0.0.1 whose accept queue is full: it listens with a backlog of 0 and
// never accepts, and a few connections of its own fill the queue. Linux then drops the SYN of any
// further connection, so a client's connect waits for its connect time-out.
#include <cstdint>
#include <string>
#include <vector>

namespace lxtest::server {

class FullBacklogListener {
public:
    // Throws std::runtime_error when the queue cannot be filled.
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/agent") const;

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

}  // namespace lxtest::server
