// Application windows of the X display, through xcb (errors come back per request, so a window
// that vanishes during the walk cannot take the process down). A window's process is its
// _NET_WM_PID; for a program that sets none, the X server's own record of the local client that
// made the window (the X-Resource extension).
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "Detail.h"
#include "pobra.h"

namespace pobra::detail {

// Declared ahead of its use in the exported function at the end.
void* MakeWindowSnapshot(std::vector<PobraApplicationWindowEntry> entries);

namespace {

// Atoms are looked up once per connection. NONE marks a name the server does not know, for which
// GetProperty returns nullopt. WM_CLIENT_MACHINE is a predefined atom and needs no lookup.
struct Atoms {
    xcb_atom_t clientList = XCB_ATOM_NONE, activeWindow = XCB_ATOM_NONE, windowType = XCB_ATOM_NONE,
               typeNormal = XCB_ATOM_NONE, typeDialog = XCB_ATOM_NONE, pid = XCB_ATOM_NONE,
               clientMachine = XCB_ATOM_WM_CLIENT_MACHINE, netName = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE;
    // Whether the server offers X-Resource 1.2 (client ids by resource).
    bool resourcePids = false;
};

// With only_if_exists set to 1, a name nobody has interned yields NONE instead of creating the
// atom; a failed request also gives NONE.
xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// A property's bytes and type; nullopt when it is absent or the window is gone.
struct Property {
    xcb_atom_t type;
    uint8_t format;
    std::string bytes;
};

std::optional<Property> GetProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    if (name == XCB_ATOM_NONE) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1u << 20), &error);
    std::free(error);
    if (!r) return std::nullopt;
    std::optional<Property> out;
    // A reply typed NONE means the window lacks the property.
    if (r->type != XCB_ATOM_NONE) {
        int length = xcb_get_property_value_length(r);
        const char* value = static_cast<const char*>(xcb_get_property_value(r));
        // The reply is freed below, so its bytes are copied into the string first.
        out = Property{r->type, r->format, std::string(value, value + (length > 0 ? length : 0))};
    }
    std::free(r);
    return out;
}

// Only format-32 properties are read as words, in the client's byte order as xcb delivers them.
// Leftover bytes short of a word are ignored.
std::vector<uint32_t> Words(const std::optional<Property>& p) {
    std::vector<uint32_t> words;
    if (!p || p->format != 32) return words;
    words.resize(p->bytes.size() / 4);
    std::memcpy(words.data(), p->bytes.data(), words.size() * 4);
    return words;
}

// Each byte is a Latin-1 code point; those above 0x7F become two UTF-8 bytes: 0xE9 → 0xC3 0xA9.
std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    for (unsigned char ch : text) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

std::string Title(xcb_connection_t* c, xcb_window_t w, const Atoms& a) {
    // _NET_WM_NAME counts only when typed UTF8_STRING. Otherwise WM_NAME of any type is used,
    // converted when it is STRING and returned raw for other types.
    if (auto p = GetProperty(c, w, a.netName, a.utf8); p && p->type == a.utf8) return p->bytes;
    if (auto p = GetProperty(c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY)) {
        if (p->type == XCB_ATOM_STRING) return Latin1ToUtf8(p->bytes);
        return p->bytes;
    }
    return {};
}

// WM_CLASS holds the instance and class names, each NUL-terminated: "xterm\0XTerm\0" → "XTerm".
// Without a NUL there is no second part and the result is empty.
std::string ClassName(xcb_connection_t* c, xcb_window_t w) {
    auto p = GetProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!p) return {};
    size_t nul = p->bytes.find('\0');
    if (nul == std::string::npos) return {};
    std::string second = p->bytes.substr(nul + 1);
    size_t end = second.find('\0');
    if (end != std::string::npos) second.resize(end);
    return second;
}

// A window without _NET_WM_WINDOW_TYPE counts as an application window; a window that has it
// qualifies if any listed type is normal or dialog.
bool IsApplicationWindow(xcb_connection_t* c, xcb_window_t w, const Atoms& a) {
    auto types = Words(GetProperty(c, w, a.windowType, XCB_ATOM_ATOM));
    if (types.empty()) return true;
    // Docks, menus, tool bars and the like are not application windows.
    for (uint32_t t : types)
        if (t == a.typeNormal || t == a.typeDialog) return true;
    return false;
}

// Requires the extension to be present and the server to report version 1.2 or later.
bool HasResourcePids(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
    if (!extension || !extension->present) return false;
    xcb_res_query_version_reply_t* r =
        xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr);
    const bool supported = r && (r->server_major > 1 || (r->server_major == 1 && r->server_minor >= 2));
    std::free(r);
    return supported;
}

// A round trip that yields a reply only while the window exists.
bool WindowExists(xcb_connection_t* c, xcb_window_t w) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error);
    std::free(error);
    const bool exists = r != nullptr;
    std::free(r);
    return exists;
}

// The kinds of id a reply entry carries: the mask of the client-id record the entry begins with
// (its first member, so the entry's address is the record's).
uint32_t IdKinds(const xcb_res_client_id_value_t* entry) {
    return reinterpret_cast<const xcb_res_client_id_spec_t*>(entry)->mask;
}

// The process id the X server knows for the local client that created the window. The server
// answers by the client part of the id alone, so a window gone meanwhile is asked about after.
std::optional<int32_t> ResourcePid(xcb_connection_t* c, xcb_window_t w) {
    // The spec names the window as the client, asking only for local client pids.
    xcb_res_client_id_spec_t wanted{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_generic_error_t* error = nullptr;
    xcb_res_query_client_ids_reply_t* r =
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &wanted), &error);
    std::free(error);
    if (!r) return std::nullopt;
    std::optional<int32_t> pid;
    for (auto it = xcb_res_query_client_ids_ids_iterator(r); it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(IdKinds(it.data) & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
        if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
        const uint32_t value = *xcb_res_client_id_value_value(it.data);
        // A pid of zero or above INT32_MAX is rejected, and the loop stops at the first pid entry
        // either way.
        if (value != 0 && value <= INT32_MAX) pid = static_cast<int32_t>(value);
        break;
    }
    std::free(r);
    if (pid && !WindowExists(c, w)) return std::nullopt;
    return pid;
}

// A pid of 0 or above INT32_MAX is dropped. The _NET_WM_PID value is used only when
// WM_CLIENT_MACHINE is absent or names this host.
std::optional<int32_t> WindowPid(xcb_connection_t* c, xcb_window_t w, const Atoms& a, const std::string& host) {
    auto pids = Words(GetProperty(c, w, a.pid, XCB_ATOM_CARDINAL));
    // A local client is on this machine by definition: no host check.
    if (pids.empty()) return a.resourcePids ? ResourcePid(c, w) : std::nullopt;
    if (pids[0] == 0 || pids[0] > INT32_MAX) return std::nullopt;
    if (auto machine = GetProperty(c, w, a.clientMachine, XCB_ATOM_STRING)) {
        // The machine name is cut at its first NUL.
        std::string name = machine->bytes.substr(0, machine->bytes.find('\0'));
        if (name != host) return std::nullopt;
    }
    return static_cast<int32_t>(pids[0]);
}

// The top-level window (child of the root) that holds the input focus.
xcb_window_t FocusedTopLevel(xcb_connection_t* c, xcb_window_t root) {
    // Focus may sit on a child deep inside an application, so parents are followed until the one
    // whose parent is the root. The walk is capped at 64 levels, and focus on the root, on none or
    // on PointerRoot gives NONE.
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!f) return XCB_WINDOW_NONE;
    xcb_window_t w = f->focus;
    std::free(f);
    for (int depth = 0; depth < 64 && w != XCB_WINDOW_NONE && w != root && w != XCB_INPUT_FOCUS_POINTER_ROOT; ++depth) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!t) return XCB_WINDOW_NONE;
        xcb_window_t parent = t->parent;
        std::free(t);
        if (parent == root) return w;
        w = parent;
    }
    return XCB_WINDOW_NONE;
}

std::vector<xcb_window_t> TopLevelWindows(xcb_connection_t* c, xcb_window_t root, const Atoms& a) {
    // The window manager's _NET_CLIENT_LIST is preferred. Without it, the root's direct children
    // that are viewable and not override-redirect are used instead.
    if (auto p = GetProperty(c, root, a.clientList, XCB_ATOM_WINDOW); p && p->type == XCB_ATOM_WINDOW) {
        auto words = Words(p);
        return std::vector<xcb_window_t>(words.begin(), words.end());
    }
    std::vector<xcb_window_t> windows;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!t) return windows;
    xcb_window_t* children = xcb_query_tree_children(t);
    int n = xcb_query_tree_children_length(t);
    for (int i = 0; i < n; ++i) {
        xcb_get_window_attributes_reply_t* attr =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (!attr) continue;
        if (attr->map_state == XCB_MAP_STATE_VIEWABLE && !attr->override_redirect) windows.push_back(children[i]);
        std::free(attr);
    }
    std::free(t);
    return windows;
}

std::vector<PobraApplicationWindowEntry> CollectWindows() {
    std::vector<PobraApplicationWindowEntry> entries;
    const char* display = std::getenv("DISPLAY");
    // Without DISPLAY no connection is attempted and the result is empty.
    if (!display || !*display) return entries;
    int screenNumber = 0;
    // With nullptr, xcb_connect reads DISPLAY and reports the screen number it names.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c) return entries;
    // Closer disconnects on every return path, including the one right after a connection error,
    // because xcb_connect hands back an error-state connection that still needs xcb_disconnect.
    struct Closer {
        xcb_connection_t* c;
        ~Closer() { xcb_disconnect(c); }
    } closer{c};
    if (xcb_connection_has_error(c)) return entries;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Advances to the screen DISPLAY names; a number beyond the listed screens leaves no root and
    // an empty result.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return entries;
    xcb_window_t root = it.data->root;

    Atoms a;
    a.clientList = Intern(c, "_NET_CLIENT_LIST");
    a.activeWindow = Intern(c, "_NET_ACTIVE_WINDOW");
    a.windowType = Intern(c, "_NET_WM_WINDOW_TYPE");
    a.typeNormal = Intern(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    a.typeDialog = Intern(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    a.pid = Intern(c, "_NET_WM_PID");
    a.netName = Intern(c, "_NET_WM_NAME");
    a.utf8 = Intern(c, "UTF8_STRING");
    // Queried once; WindowPid falls back to ResourcePid only when this is true.
    a.resourcePids = HasResourcePids(c);

    std::vector<xcb_window_t> windows;
    for (xcb_window_t w : TopLevelWindows(c, root, a))
        if (IsApplicationWindow(c, w, a)) windows.push_back(w);

    xcb_window_t active = XCB_WINDOW_NONE;
    // The window manager's _NET_ACTIVE_WINDOW takes precedence over the X input focus.
    auto activeWords = Words(GetProperty(c, root, a.activeWindow, XCB_ATOM_WINDOW));
    if (!activeWords.empty()) active = activeWords[0];
    else active = FocusedTopLevel(c, root);

    char hostBuffer[HOST_NAME_MAX + 2] = {};
    // The buffer is zeroed and gethostname gets one byte less than its size, so the name stays
    // NUL-terminated even if cut. On failure host is empty, and any window naming a machine then
    // fails the host check.
    std::string host = ::gethostname(hostBuffer, sizeof hostBuffer - 1) == 0 ? hostBuffer : "";

    std::unordered_map<int32_t, std::string> names;
    // Process names keyed by pid. Windows whose pid is not in this table are skipped below, which
    // also drops pids of processes no longer running.
    if (auto processes = CollectProcesses(false))
        for (auto& p : *processes) names.emplace(p.pid, std::move(p.name));

    for (xcb_window_t w : windows) {
        auto pid = WindowPid(c, w, a, host);
        if (!pid) continue;
        auto name = names.find(*pid);
        if (name == names.end()) continue;
        PobraApplicationWindowEntry e;
        e.title = Title(c, w, a);
        e.processName = name->second;
        // localizedName has no separate source here and repeats the process name.
        e.localizedName = name->second;
        e.active = w == active;
        e.className = ClassName(c, w);
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

}  // namespace pobra::detail

using namespace pobra::detail;

extern "C" POBRA_API void* PobraCreateCurrentApplicationWindowSnapshot(void) {
    // Returns the handle MakeWindowSnapshot builds from the collected entries, run through Guard
    // with nullptr as its first argument.
    return Guard<void*>(nullptr, [] { return MakeWindowSnapshot(CollectWindows()); });
}
