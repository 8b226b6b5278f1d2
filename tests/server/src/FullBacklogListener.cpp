/*
 * Builds a loopback TCP listener whose accept queue is already full, so a client connecting to
 * url() is left waiting instead of being accepted. The constructor binds port 0 with a backlog of
 * 0. It then opens non-blocking filler sockets one after another until a connect fails to finish
 * within ProbeMs. The fillers stay open in fillers_ and keep the queue occupied until the
 * destructor closes them along with the listener. Nothing here calls accept, so the queue never
 * drains.
 */
#include "lxtest/server/FullBacklogListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lxtest::server {

namespace {

// How long a connect to the full queue is given before it counts as dropped.
constexpr int ProbeMs = 200;
// Upper bound on filler connects; if this many all complete, the queue is treated as never filling
// and the constructor throws.
constexpr int MaxFillers = 8;

// Callers must leave the relevant error in errno first, since the message ends with
// strerror(errno).
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("full-backlog listener: " + what + ": " + std::strerror(errno));
}

// Starts a non-blocking connect; true when it completed within the probe time.
bool ConnectWithin(int fd, const sockaddr_in& address) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // A non-blocking connect that cannot finish at once reports EINPROGRESS; any other error is a
    // real failure.
    if (errno != EINPROGRESS) Fail("connect");
    pollfd p{fd, POLLOUT, 0};
    // A timeout (0) means the connect is still pending and counts as dropped; a poll error also
    // returns false.
    if (::poll(&p, 1, ProbeMs) <= 0) return false;
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR carries the outcome of the asynchronous connect; copying it into errno makes Fail
    // report that error rather than whatever errno held.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        errno = error;
        Fail("connect");
    }
    return true;
}

}  // namespace

FullBacklogListener::FullBacklogListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // close may overwrite errno, so the bind/listen/getsockname error is saved and restored
        // for Fail.
        const int err = errno;
        ::close(listener_);
        errno = err;
        Fail("listen");
    }
    port_ = ntohs(address.sin_port);

    // Connect until one connect no longer completes: the queue is full from then on.
    try {
        for (int i = 0; i < MaxFillers; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) Fail("socket");
            bool connected = false;
            try {
                connected = ConnectWithin(fd, address);
            } catch (...) {
                ::close(fd);
                // This fd is not yet in fillers_, so it is closed here before the outer handler
                // closes the rest.
                throw;
            }
            if (!connected) {
                ::close(fd);
                // The queue is full; only the probe socket is closed, and the fillers stay open to
                // keep it full.
                return;
            }
            fillers_.push_back(fd);
        }
        // No system call failed here, so errno is set to give the message a defined suffix.
        errno = EAGAIN;
        Fail("the accept queue never filled up");
    } catch (...) {
        // Also reached from the throw just above; a constructor that throws gets no destructor
        // call, so its descriptors are closed here.
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
        throw;
    }
}

FullBacklogListener::~FullBacklogListener() {
    for (int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

std::string FullBacklogListener::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace lxtest::server
