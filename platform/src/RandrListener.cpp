#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "lx/platform/SystemEvents.h"
#include "lx/platform/Window.h"

namespace lx::platform {

std::unique_ptr<RandrListener> RandrListener::Open(const std::string& display, LogLine log, std::string* why) {
    auto refuse = [&](xcb_connection_t* connection, const std::string& cause) -> std::unique_ptr<RandrListener> {
        if (connection) xcb_disconnect(connection);
        if (why) *why = cause;
        return nullptr;
    };
    if (display.empty()) return refuse(nullptr, "no X display");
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
    return std::unique_ptr<RandrListener>(new RandrListener(connection, display, randr->first_event, std::move(log)));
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
