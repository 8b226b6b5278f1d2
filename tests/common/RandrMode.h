#pragma once
// A video mode defined on an X display for one test (what `xrandr --newmode` does), held by a
// connection of the test's own: Xvfb forgets a mode that no output uses once the client that
// made it leaves, so a separate `xrandr --newmode` run would leave nothing for `--addmode`.
// The caller links xcb and xcb-randr.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace lxtest {

class RandrMode {
public:
    // WIDTHxHEIGHT at about 60 Hz, named `name`, on the display's first screen.
    RandrMode(const std::string& display, const std::string& name, std::uint16_t width, std::uint16_t height)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_randr_mode_info_t info{};
        info.width = width;
        info.height = height;
        info.hsync_start = static_cast<std::uint16_t>(width + 32);
        info.hsync_end = static_cast<std::uint16_t>(width + 112);
        info.htotal = static_cast<std::uint16_t>(width + 224);
        info.vsync_start = static_cast<std::uint16_t>(height + 3);
        info.vsync_end = static_cast<std::uint16_t>(height + 7);
        info.vtotal = static_cast<std::uint16_t>(height + 24);
        info.dot_clock = static_cast<std::uint32_t>(info.htotal) * info.vtotal * 60u;
        info.name_len = static_cast<std::uint16_t>(name.size());
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_randr_create_mode_reply(
            connection_, xcb_randr_create_mode(connection_, root, info, static_cast<std::uint32_t>(name.size()), name.c_str()),
            &error);
        made_ = reply && !error;
        std::free(reply);
        std::free(error);
    }
    ~RandrMode() { xcb_disconnect(connection_); }
    RandrMode(const RandrMode&) = delete;
    RandrMode& operator=(const RandrMode&) = delete;

    bool made() const { return made_; }

private:
    xcb_connection_t* connection_;
    bool made_ = false;
};

}  // namespace lxtest
