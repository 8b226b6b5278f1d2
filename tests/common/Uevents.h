#pragma once
// Kernel uevents made by a test: messages in the kernel's format, sent over a raw
// NETLINK_KOBJECT_UEVENT socket to one listener's port (out of reach of every other listener)
// or to a multicast group (root only), and the port of a process's uevent socket, found through
// /proc. A row reads
//
//   UeventSender sender;
//   if (!sender.ready()) GTEST_SKIP() << sender.why();
//   const auto port = UeventPortOf(pid);              // the listener of that process
//   sender.sendTo(*port, UsbUevent("add", "/devices/test/usb9/9-1", 0x4C58, 0x4001));
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lxtest {

// "action@devpath", ACTION=, DEVPATH=, then the given KEY=VALUE fields, each ended by a zero byte.
inline std::string UeventMessage(const std::string& action, const std::string& devpath,
                                 const std::vector<std::string>& fields) {
    std::string message = action + "@" + devpath;
    message += '\0';
    for (const std::string& field : std::vector<std::string>{"ACTION=" + action, "DEVPATH=" + devpath}) {
        message += field;
        message += '\0';
    }
    for (const std::string& field : fields) {
        message += field;
        message += '\0';
    }
    return message;
}

// A USB device added or removed, as the kernel announces it (PRODUCT= in lower-case hex without
// leading zeros); devtype "usb_interface" makes it one of the device's interfaces.
inline std::string UsbUevent(const std::string& action, const std::string& devpath, std::uint16_t vendor,
                             std::uint16_t product, const std::string& devtype = "usb_device") {
    char ids[32];
    std::snprintf(ids, sizeof ids, "PRODUCT=%x/%x/100", vendor, product);
    return UeventMessage(action, devpath, {"SUBSYSTEM=usb", "DEVTYPE=" + devtype, ids, "TYPE=0/0/0", "BUSNUM=009",
                                           "DEVNUM=002", "SEQNUM=4711"});
}

// A monitor plugged into or out of a graphics card: the drm hot-plug change.
inline std::string DrmHotplugUevent() {
    return UeventMessage("change", "/devices/pci0000:00/0000:00:02.0/drm/card0",
                         {"SUBSYSTEM=drm", "HOTPLUG=1", "DEVNAME=dri/card0", "DEVTYPE=drm_minor", "SEQNUM=4712"});
}

class UeventSender {
public:
    UeventSender() {
        socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        if (socket_ < 0) why_ = std::string("netlink refused: ") + std::strerror(errno);
        else if (::geteuid() != 0) why_ = "not root";
    }
    ~UeventSender() {
        if (socket_ >= 0) ::close(socket_);
    }
    UeventSender(const UeventSender&) = delete;
    UeventSender& operator=(const UeventSender&) = delete;

    // Whether messages can be sent as root; why() says why not.
    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // To the socket bound to that port alone; false when the send fails.
    bool sendTo(std::uint32_t port, const std::string& message) const { return send(port, 0, message); }
    // To every socket that joined the group (1: where the kernel's go).
    bool multicast(unsigned group, const std::string& message) const { return send(0, 1u << (group - 1), message); }

private:
    bool send(std::uint32_t port, std::uint32_t groups, const std::string& message) const {
        sockaddr_nl to{};
        to.nl_family = AF_NETLINK;
        to.nl_pid = port;
        to.nl_groups = groups;
        // Never waits for room: a full queue fails the send instead of holding the test.
        return ::sendto(socket_, message.data(), message.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(message.size());
    }

    int socket_ = -1;
    std::string why_;
};

// The port of the NETLINK_KOBJECT_UEVENT socket that the process holds; none when it holds none.
inline std::optional<std::uint32_t> UeventPortOf(pid_t pid) {
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::ifstream table("/proc/net/netlink");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream columns(line);
        std::string sk, groups, rmem, wmem, dump, locks, drops, inode;
        int protocol = -1;
        std::uint32_t port = 0;
        columns >> sk >> protocol >> port >> groups >> rmem >> wmem >> dump >> locks >> drops >> inode;
        if (protocol == NETLINK_KOBJECT_UEVENT && inodes.count(inode)) return port;
    }
    return std::nullopt;
}

// The port, waited for while the process starts (at most the limit).
inline std::optional<std::uint32_t> WaitUeventPortOf(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto port = UeventPortOf(pid)) return port;
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace lxtest
