// Application windows on a private X server (Xvfb) with windows this test creates itself.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <optional>

#include "PobraTestUtil.h"
#include "PrivateDisplay.h"
#include "pobra.h"

namespace {

// A plain xcb client on the private server, used to create the windows and properties the library
// is then asked about.
struct Client {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    explicit Client(const std::string& display) {
        c = xcb_connect(display.c_str(), nullptr);
        // Uses the root window of the connection's first screen.
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Client() { xcb_disconnect(c); }
    // only_if_exists is 0, so a missing atom is created instead of returned as none.
    xcb_atom_t Atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }
    // Format 8, so the length is the byte count, which includes any embedded NUL bytes in value.
    void Text(xcb_window_t w, const char* prop, const char* type, const std::string& value) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(prop), Atom(type), 8, static_cast<uint32_t>(value.size()),
                            value.data());
    }
    // Format 32, so the length is the number of 32-bit items.
    void Words(xcb_window_t w, const char* prop, xcb_atom_t type, const std::vector<uint32_t>& values) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(prop), type, 32, static_cast<uint32_t>(values.size()),
                            values.data());
    }
    // A pid of nullopt sets no _NET_WM_PID, as older toolkits do.
    xcb_window_t Window(const std::string& title, const std::string& wmClass, std::optional<uint32_t> pid,
                        bool map = true, bool overrideRedirect = false) {
        xcb_window_t w = xcb_generate_id(c);
        uint32_t values[] = {overrideRedirect ? 1u : 0u};
        // Each window is a 100×100 child of the root at 0,0; only the override-redirect attribute
        // is set.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        if (!title.empty()) Text(w, "_NET_WM_NAME", "UTF8_STRING", title);
        Text(w, "WM_CLASS", "STRING", wmClass);
        if (pid) Words(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, {*pid});
        if (map) xcb_map_window(c, w);
        return w;
    }
    // Waiting for the reply to GetInputFocus forces the server to process every earlier request,
    // so the library's own connection sees the new windows and properties.
    void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

// Sorting compares titles only, while equality compares every field, including the active flag.
struct Row {
    std::string title, process, localized, className;
    int active;
    bool operator<(const Row& o) const { return title < o.title; }
    bool operator==(const Row&) const = default;
};

std::vector<Row> Snapshot() {
    std::vector<Row> rows;
    void* snap = PobraCreateCurrentApplicationWindowSnapshot();
    // The handle must be non-null even when no display can be reached, since the no-display test
    // expects an empty snapshot rather than a null one.
    EXPECT_NE(snap, nullptr);
    for (unsigned i = 0; void* e = PobraEnumApplicationWindow(snap, i); ++i)
        rows.push_back({PobraGetApplicationWindowTitle(e), PobraGetApplicationWindowProcessName(e),
                        PobraGetApplicationWindowLocalizedName(e), PobraGetApplicationWindowClassName(e),
                        PobraIsActiveApplicationWindow(e)});
    PobraReleaseSnapshot(snap);
    return rows;
}

}  // namespace

TEST(Windows, NoDisplayGivesAnEmptySnapshot) {
    // An empty DISPLAY and a display with no server behind it must both yield an empty snapshot.
    lxtest::ScopedEnv display("DISPLAY", "");
    EXPECT_TRUE(Snapshot().empty());
    lxtest::ScopedEnv nowhere("DISPLAY", ":999");
    EXPECT_TRUE(Snapshot().empty());
}

// A private X server for one test, DISPLAY pointing at it, and a client of it in this process.
class PrivateServerWindows : public ::testing::Test {
protected:
    // The server is started before DISPLAY is pointed at it, and the client connects to the name
    // that server reports.
    void SetUp() override {
        if (!pobratest::HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
        server_ = std::make_unique<lxtest::PrivateDisplay>();
        ASSERT_FALSE(server_->name().empty());
        display_ = std::make_unique<lxtest::ScopedEnv>("DISPLAY", server_->name());
        client_ = std::make_unique<Client>(server_->name());
        ASSERT_EQ(xcb_connection_has_error(client_->c), 0);
    }
    const std::string& ServerName() const { return server_->name(); }
    Client& X() { return *client_; }

    const uint32_t me = static_cast<uint32_t>(::getpid());
    const std::string self = pobra::detail::ReadSmallFile("/proc/self/comm").value_or("");

private:
    std::unique_ptr<lxtest::PrivateDisplay> server_;
    std::unique_ptr<lxtest::ScopedEnv> display_;
    std::unique_ptr<Client> client_;
};

TEST_F(PrivateServerWindows, TopLevelWindowsOfAPrivateServer) {
    Client& x = X();
    // WM_CLASS holds instance and class as two NUL-terminated strings, so the length is given
    // explicitly: "editor\0Editor\0" is 14 bytes, and the class column expects the second part,
    // "Editor".
    xcb_window_t editor = x.Window("Grüße – Editor", std::string("editor\0Editor\0", 14), me);
    xcb_window_t untitled = x.Window("", std::string("blank\0Blank\0", 12), me);
    x.Window("hidden", std::string("h\0Hidden\0", 9), me, false);
    x.Window("popup", std::string("p\0Popup\0", 8), me, true, true);
    xcb_window_t dock = x.Window("panel", std::string("d\0Dock\0", 7), me);
    x.Words(dock, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {x.Atom("_NET_WM_WINDOW_TYPE_DOCK")});
    xcb_window_t dialog = x.Window("Open file", std::string("o\0Dialog\0", 9), me);
    x.Words(dialog, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {x.Atom("_NET_WM_WINDOW_TYPE_DIALOG")});
    // Its _NET_WM_PID names a process that does not exist.
    xcb_window_t ghost = x.Window("ghost", std::string("g\0Ghost\0", 8), 0x7FFFFFF0u);  // no such process
    x.Sync();

    // Without a window manager: the viewable, not override-redirect children of the root.
    auto rows = Snapshot();
    // Sorting by title puts the untitled window first.
    std::sort(rows.begin(), rows.end());
    // The unmapped, override-redirect, dock and ghost windows are all left out; the dialog stays.
    std::vector<Row> expected = {{"", self, self, "Blank", 0},
                                 {"Grüße – Editor", self, self, "Editor", 0},
                                 {"Open file", self, self, "Dialog", 0}};
    EXPECT_EQ(rows, expected);

    // Acting as the window manager: the client list (the unmapped window is listed, as a minimised one
    // would be) and the active window.
    xcb_window_t hidden = 0;
    {
        hidden = x.Window("minimised", std::string("m\0Mini\0", 7), me, false);
        // With a client list, rows follow its order unsorted; the dock and the ghost are still
        // dropped, while the unmapped window now appears.
        x.Words(x.root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {editor, untitled, hidden, dock, dialog, ghost});
        // The active window is the only row whose active field is 1.
        x.Words(x.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {dialog});
        x.Sync();
    }
    rows = Snapshot();
    expected = {{"Grüße – Editor", self, self, "Editor", 0},
                {"", self, self, "Blank", 0},
                {"minimised", self, self, "Mini", 0},
                {"Open file", self, self, "Dialog", 1}};
    EXPECT_EQ(rows, expected);

    // A listed window that no longer exists is skipped, not fatal.
    xcb_destroy_window(x.c, editor);
    x.Sync();
    rows = Snapshot();
    ASSERT_EQ(rows.size(), 3u);
    // With the editor destroyed, Blank moves to the front of the client-list order.
    EXPECT_EQ(rows[0].className, "Blank");

    if (pobratest::HaveTool("xprop")) {
        // xprop must find the _NET_ACTIVE_WINDOW property that was set on the root.
        auto ref = pobratest::Shell("xprop -display " + ServerName() + " -root _NET_ACTIVE_WINDOW");
        EXPECT_NE(ref.out.find("window id #"), std::string::npos) << ref.out;
    }
}

TEST_F(PrivateServerWindows, AWindowWithoutItsPidPropertyIsTakenWithTheProcessOfItsClient) {
    Client& x = X();
    // The X server knows this process as the window's local client.
    x.Window("Old toolkit", std::string("old\0Old\0", 8), std::nullopt);
    // A property naming another machine still keeps a window out, as before.
    xcb_window_t remote = x.Window("Remote", std::string("r\0Remote\0", 10), me);
    // The window carries this process's pid, yet the foreign machine name keeps it out of the
    // snapshot.
    x.Text(remote, "WM_CLIENT_MACHINE", "STRING", "another-host.invalid");
    x.Sync();
    // Only the window without a pid property is listed, with this process's name as both the
    // process and localized name.
    EXPECT_EQ(Snapshot(), (std::vector<Row>{{"Old toolkit", self, self, "Old", 0}}));
}
