#pragma once
// Where the host hears the system, as window messages: the kernel's uevents (USB devices added
// and removed, drm hot-plug changes) and, where an X display is reachable, its RandR screen,
// CRTC and output changes. Each source is a descriptor that the signal watcher's thread waits
// on (Signals.h); when it is readable the watcher lets the source read what is there, and the
// source posts the broadcasts (Uevent.h, BroadcastDisplayChange).
//
// Guarantees of every source:
// - it never blocks the watcher: its descriptor is non-blocking, and one call reads a bounded
//   number of messages (it says when more may be waiting);
// - whatever arrives is checked first; what cannot be used is dropped, with one log line for the
//   first drop of each cause and none for later ones; nothing that arrives ends the source or
//   the process;
// - the uevent listener holds one message buffer of kUeventMaxBytes + 1 bytes, and accepts a
//   message from any sender (the kernel, or a privileged process such as a test, multicast or
//   addressed to its socket): the kernel refuses every send of an unprivileged process there;
// - a source whose connection ends (the X server went away) says so once and is left out of the
//   wait from then on;
// - opening a source waits on no other process for more than 5 s: an X server that does not
//   answer by then is given up with its cause, like one that cannot be reached.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lx/platform/Export.h"
#include "lx/platform/Uevent.h"

struct xcb_connection_t;

namespace lx::platform {

// Receives one line of text (no tag, no line end) for the host's log.
using LogLine = std::function<void(const std::string&)>;

class LXPLATFORM_API EventSource {
public:
    virtual ~EventSource() = default;
    // What the source listens to, for the host's log: "kernel uevents (group 1)".
    virtual std::string describe() const = 0;
    // The descriptor to wait on for reading; -1 once the source has given up.
    virtual int descriptor() const = 0;
    // Reads what has arrived without blocking and posts what it stands for. True when it
    // stopped at its bound and more may be waiting (the watcher then calls again at once).
    virtual bool onReadable() = 0;
};

struct UeventOptions {
    // The multicast group joined: 1 is the kernel's; 0 joins none, so only messages addressed to
    // the socket's port arrive (tests use that to be out of reach of every other sender).
    unsigned group = 1;
    // Where the attributes of devices live (idVendor, idProduct of a USB device that came
    // without PRODUCT=).
    std::string sysRoot = "/sys";
    // Posts what an event that was read stands for, on the watcher's thread; PostUevent when
    // empty. The host puts its own rule for the maker's devices in front of PostUevent here.
    std::function<int(const Uevent&)> post;
};

// The kernel uevent listener: a raw NETLINK_KOBJECT_UEVENT socket.
class LXPLATFORM_API UeventListener final : public EventSource {
public:
    // Null when the kernel refuses the socket or the group; *why (when given) says why.
    static std::unique_ptr<UeventListener> Open(const UeventOptions& options, LogLine log, std::string* why = nullptr);
    ~UeventListener() override;
    UeventListener(const UeventListener&) = delete;
    UeventListener& operator=(const UeventListener&) = delete;

    std::string describe() const override;
    int descriptor() const override { return socket_; }
    bool onReadable() override;
    // The socket's netlink port id: a sender addresses it there.
    std::uint32_t portId() const { return port_; }

    // The messages one onReadable call reads at most.
    static constexpr int kMessagesPerCall = 64;

private:
    enum Cause : unsigned;
    UeventListener(int socket, std::uint32_t port, UeventOptions options, LogLine log);
    void handle(std::size_t length);
    void drop(Cause cause, const std::string& text);

    int socket_;
    std::uint32_t port_;
    UeventOptions options_;
    LogLine log_;
    unsigned logged_ = 0;  // one bit per cause already in the log
    std::array<char, kUeventMaxBytes + 1> buffer_{};
};

// RandR changes of an X display: screen changes and CRTC and output changes; each read that
// holds at least one posts one display change.
class LXPLATFORM_API RandrListener final : public EventSource {
public:
    // Null when the display cannot be reached, has no RandR or has not answered within 5 s (a
    // stopped server, or a socket that takes connections and says nothing); *why (when given)
    // says why. It never waits longer: a connection still waiting for its answers is left to a
    // thread of its own, which closes it if the answers ever come.
    static std::unique_ptr<RandrListener> Open(const std::string& display, LogLine log, std::string* why = nullptr);
    ~RandrListener() override;
    RandrListener(const RandrListener&) = delete;
    RandrListener& operator=(const RandrListener&) = delete;

    std::string describe() const override;
    int descriptor() const override;
    bool onReadable() override;

    // The events one onReadable call takes at most.
    static constexpr int kEventsPerCall = 256;

private:
    RandrListener(xcb_connection_t* connection, std::string display, std::uint8_t firstEvent, LogLine log);

    xcb_connection_t* connection_;
    std::string display_;
    std::uint8_t firstEvent_;
    LogLine log_;
    bool gone_ = false;
};

struct SystemEventOptions {
    bool uevents = true;
    UeventOptions uevent;
    // The X display whose RandR changes are heard; "" for none.
    std::string display;
};

// The options of this run: DISPLAY names the X display, LX_UEVENT_GROUP (0 to 32) the uevent
// group (1 when unset or not such a number).
LXPLATFORM_API SystemEventOptions SystemEventOptionsFromEnvironment();

// The sources the options ask for that can be opened; a refused one gives one log line naming
// the source and the cause.
LXPLATFORM_API std::vector<std::unique_ptr<EventSource>> OpenSystemEventSources(const SystemEventOptions& options,
                                                                               const LogLine& log);

}  // namespace lx::platform
