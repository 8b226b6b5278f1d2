/*
 * Opens a kernel uevent netlink socket, then turns each datagram read from it into a Uevent that
 * is posted onward. The owner must call onReadable whenever the socket is readable. onReadable
 * reads a bounded batch and hands each datagram to handle, which parses it and fills in missing
 * USB ids from sysfs for arrivals. Anything unusable goes to drop, which logs each cause only the
 * first time it happens for this listener.
 */
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "lx/platform/SystemEvents.h"

namespace lx::platform {

// Values are bit indexes into logged_ in drop. A parser fault maps to kFault plus its UeventFault
// value, so each fault gets its own bit, and the other causes start at 8.
enum UeventListener::Cause : unsigned {
    kFault = 0,  // + the UeventFault: one cause per fault of the parser
    kNoIds = 8,
    kOverflow,
    kReceive,
};

namespace {

// A deeper queue than the default, so that a burst (udevadm trigger, a docking station) is
// taken whole; root may pass the system's limit.
constexpr int kReceiveQueueBytes = 1 << 20;

std::string Errno(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

std::unique_ptr<UeventListener> UeventListener::Open(const UeventOptions& options, LogLine log, std::string* why) {
    auto refuse = [&](const char* what) -> std::unique_ptr<UeventListener> {
        if (why) *why = Errno(what, errno);
        return nullptr;
    };
    // nl_groups is a 32-bit mask and group n is bit n-1, so 1..32 are usable (group 1 gives mask
    // 0x1). Group 0 joins no multicast group, so only messages sent to this socket's port arrive.
    if (options.group > 32) {
        errno = EINVAL;
        return refuse("no such uevent group");
    }
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return refuse("cannot open a uevent socket");
    // close may overwrite errno, so it is saved and restored first, letting refuse report the
    // error from the failed call.
    auto closing = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return refuse(what);
    };
    // SO_RCVBUFFORCE works only with privilege; otherwise SO_RCVBUF is tried, which the kernel
    // caps, and a failure there is ignored.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveQueueBytes, sizeof kReceiveQueueBytes) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveQueueBytes, sizeof kReceiveQueueBytes);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = options.group == 0 ? 0u : 1u << (options.group - 1);
    // nl_pid stays 0, so the kernel picks the port; getsockname then reads that port back, and
    // describe reports it for group 0.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return closing("cannot join the uevent group");
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return closing("cannot name the socket");
    return std::unique_ptr<UeventListener>(new UeventListener(fd, address.nl_pid, options, std::move(log)));
}

UeventListener::UeventListener(int socket, std::uint32_t port, UeventOptions options, LogLine log)
    : socket_(socket), port_(port), options_(std::move(options)), log_(std::move(log)) {}

UeventListener::~UeventListener() { ::close(socket_); }

std::string UeventListener::describe() const {
    if (options_.group == 0) return "kernel uevents addressed to port " + std::to_string(port_);
    return "kernel uevents (group " + std::to_string(options_.group) + ")";
}

// Returns false once the queue is drained or a hard error occurs. It returns true when
// kMessagesPerCall iterations were used, meaning more may be waiting; an EINTR retry also uses up
// one iteration.
bool UeventListener::onReadable() {
    for (int message = 0; message < kMessagesPerCall; ++message) {
        // Any sender: the kernel lets only privileged processes send to this protocol at all.
        const ssize_t received = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            // An overflow is reported and the socket stays usable, so reading goes on with what is
            // left.
            if (errno == ENOBUFS) {
                drop(kOverflow, "Uevents were lost: the receive queue overflowed");
                continue;
            }
            drop(kReceive, Errno("Receiving uevents failed", errno));
            return false;
        }
        handle(static_cast<std::size_t>(received));
    }
    return true;
}

void UeventListener::handle(std::size_t length) {
    Uevent event = ParseUevent(std::string_view(buffer_.data(), length));
    if (event.kind == UeventKind::Dropped) {
        drop(static_cast<Cause>(kFault + static_cast<unsigned>(event.fault)),
             std::string("A uevent was dropped: ") + UeventFaultText(event.fault));
        return;
    }
    // The event is posted only if it is neither an arrival nor a removal, or if it has ids. A
    // removal without ids is always dropped here.
    if ((event.kind == UeventKind::DeviceArrival || event.kind == UeventKind::DeviceRemoval) && !event.hasIds) {
        // Attributes are there while the device is; a removed one has none left to read.
        event.hasIds = event.kind == UeventKind::DeviceArrival &&
                       ReadUsbIds(options_.sysRoot, event.devpath, &event.vendorId, &event.productId);
        if (!event.hasIds) {
            drop(kNoIds, "A USB device uevent without vendor and product was dropped");
            return;
        }
    }
    if (options_.post) options_.post(event);
    else PostUevent(event);
}

// Each cause logs at most once for the listener's lifetime. For example, a second overflow finds
// bit 9 already set and returns silently.
void UeventListener::drop(Cause cause, const std::string& text) {
    const unsigned bit = 1u << cause;
    if (logged_ & bit) return;
    logged_ |= bit;
    if (log_) log_(text + " (later ones of this kind go unlogged).");
}

}  // namespace lx::platform
