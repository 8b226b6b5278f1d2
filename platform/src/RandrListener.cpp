#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "lx/platform/SystemEvents.h"
#include "lx/platform/Window.h"

namespace lx::platform {

namespace {

// How long the opening waits for the X server to answer: the connection's setup and the two
// questions asked after it.
constexpr std::chrono::seconds kAnswerWithin{5};

// The connection as its opening left it: a connection that hears RandR changes, or none and why.
struct Connected {
    xcb_connection_t* connection = nullptr;
    std::uint8_t firstEvent = 0;
    std::string cause;
};

// Connects and asks for the RandR changes; waits for the server's answers as long as they take.
Connected Connect(const std::string& display) {
    Connected result;
    auto refuse = [&](xcb_connection_t* connection, const std::string& cause) {
        if (connection) xcb_disconnect(connection);
        result.cause = cause;
        return result;
    };
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) return refuse(connection, "cannot connect to X display " + display);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present) return refuse(connection, "X display " + display + " has no RandR");
    // The server sends output and CRTC changes only to a client that said it speaks RandR 1.2.
    xcb_randr_query_version_reply_t* version =
        xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr);
    const bool notifies = version && (version->major_version > 1 || version->minor_version >= 2);
    std::free(version);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    std::uint16_t mask = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE;
    if (notifies) mask |= XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        xcb_randr_select_input(connection, screen.data->root, mask);
    if (xcb_flush(connection) <= 0) return refuse(connection, "cannot reach X display " + display);
    result.connection = connection;
    result.firstEvent = randr->first_event;
    return result;
}

// Shared by the opening and the thread that connects: whichever comes second cleans up, so a
// server that never answers keeps only that thread, which frees what it made if it ever returns.
struct Opening {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    Connected result;
};

}  // namespace

// libxcb waits without a bound for the server's answers, and the thread that opens the sources
// must not: the connecting runs on a thread of its own, and the opening waits for it at most
// kAnswerWithin.
std::unique_ptr<RandrListener> RandrListener::Open(const std::string& display, LogLine log, std::string* why) {
    auto refuse = [&](const std::string& cause) -> std::unique_ptr<RandrListener> {
        if (why) *why = cause;
        return nullptr;
    };
    if (display.empty()) return refuse("no X display");
    auto opening = std::make_shared<Opening>();
    try {
        std::thread([opening, display] {
            Connected result = Connect(display);
            std::lock_guard<std::mutex> guard(opening->lock);
            if (opening->abandoned) {
                if (result.connection) xcb_disconnect(result.connection);
                return;
            }
            opening->result = std::move(result);
            opening->finished = true;
            opening->done.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        return refuse("cannot start connecting to X display " + display + ": " + error.what());
    }
    std::unique_lock<std::mutex> guard(opening->lock);
    if (!opening->done.wait_for(guard, kAnswerWithin, [&] { return opening->finished; })) {
        opening->abandoned = true;
        return refuse("X display " + display + " did not answer within " + std::to_string(kAnswerWithin.count()) +
                      " s");
    }
    const Connected& result = opening->result;
    if (!result.connection) return refuse(result.cause);
    return std::unique_ptr<RandrListener>(
        new RandrListener(result.connection, display, result.firstEvent, std::move(log)));
}

RandrListener::RandrListener(xcb_connection_t* connection, std::string display, std::uint8_t firstEvent, LogLine log)
    : connection_(connection), display_(std::move(display)), firstEvent_(firstEvent), log_(std::move(log)) {}

RandrListener::~RandrListener() { xcb_disconnect(connection_); }

std::string RandrListener::describe() const { return "RandR changes of X display " + display_; }

int RandrListener::descriptor() const { return gone_ ? -1 : xcb_get_file_descriptor(connection_); }

bool RandrListener::onReadable() {
    if (gone_) return false;
    bool changed = false;
    int taken = 0;
    for (; taken < kEventsPerCall; ++taken) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) break;
        const unsigned type = event->response_type & 0x7Fu;
        if (type == firstEvent_ + unsigned{XCB_RANDR_SCREEN_CHANGE_NOTIFY}) {
            changed = true;
        } else if (type == firstEvent_ + unsigned{XCB_RANDR_NOTIFY}) {
            const auto subCode = reinterpret_cast<const xcb_randr_notify_event_t*>(event)->subCode;
            changed = changed || subCode == XCB_RANDR_NOTIFY_CRTC_CHANGE || subCode == XCB_RANDR_NOTIFY_OUTPUT_CHANGE;
        }
        std::free(event);
    }
    if (changed) BroadcastDisplayChange();
    if (xcb_connection_has_error(connection_)) {
        gone_ = true;
        if (log_) log_("X display " + display_ + " went away; its RandR changes are no longer heard.");
        return false;
    }
    return taken == kEventsPerCall;
}

}  // namespace lx::platform
