// The USB tree from sysfs: controllers, their root hubs and the devices behind every port.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <set>

#include "Detail.h"

namespace pobra::detail {

namespace {

// Resolves symlinks and relative parts; realpath with a nullptr buffer allocates the result, which
// is copied and freed, and nullopt is returned when the path cannot be resolved.
std::optional<std::string> RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out = resolved;
    ::free(resolved);
    return out;
}

// Drops the last path component: "/a/b/c" → "/a/b". A path with no slash, or with only a leading
// one such as "/a", yields "/".
std::string Parent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Reads a sysfs hex attribute such as idVendor. The result is -1 when the file is unreadable,
// unparsable or above INT32_MAX, so callers test for >= 0 before using it.
int32_t HexFile(const std::string& path) {
    auto text = ReadSmallFile(path, 64);
    if (!text) return -1;
    long v = ParseHex(*text);
    return v < 0 || v > INT32_MAX ? -1 : static_cast<int32_t>(v);
}

// Port numbers of a device name: "1-2.10" → {2, 10}.
std::vector<long> Ports(const std::string& name) {
    std::vector<long> ports;
    size_t dash = name.find('-');
    // Callers pass only names accepted by IsDeviceName, so the dash is present and everything
    // after it is the dotted port chain.
    std::string rest = name.substr(dash + 1);
    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t dot = rest.find('.', pos);
        std::string part = rest.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        ports.push_back(std::strtol(part.c_str(), nullptr, 10));
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
    return ports;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "B-P" or "B-P.Q...": bus and ports all numeric.
bool IsDeviceName(const std::string& name) {
    size_t dash = name.find('-');
    // The bus part before the dash must be nonempty digits. "1-2.3" passes, while interface names
    // like "1-2:1.0" and a bare "1-" fail.
    if (dash == std::string::npos || !AllDigits(std::string_view(name).substr(0, dash))) return false;
    std::string_view rest = std::string_view(name).substr(dash + 1);
    if (rest.empty()) return false;
    size_t pos = 0;
    for (;;) {
        size_t dot = rest.find('.', pos);
        // Each dot-separated port must be nonempty digits, so "1-2..3" and "1-2." are rejected.
        if (!AllDigits(rest.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos))) return false;
        if (dot == std::string_view::npos) return true;
        pos = dot + 1;
    }
}

// Missing id files give -1. The device's own product string is preferred; the usb.ids tables are
// consulted only when that string is absent or empty and both ids are known.
PobraUSBDeviceEntry DeviceEntry(const std::string& dir) {
    PobraUSBDeviceEntry e;
    e.vendorId = HexFile(dir + "/idVendor");
    e.productId = HexFile(dir + "/idProduct");
    e.release = HexFile(dir + "/bcdDevice");
    if (auto product = ReadSmallFile(dir + "/product", 4096)) e.name = *product;
    if (e.name.empty() && e.vendorId >= 0 && e.productId >= 0)
        e.name = LookupUsbIds(static_cast<unsigned>(e.vendorId), static_cast<unsigned>(e.productId)).device;
    return e;
}

// A root hub directory "usbN" together with its bus number N, kept for ordering.
struct RootHub {
    long bus;
    std::string name;
};

// One host controller, identified by the resolved parent directory shared by all root hubs that
// resolve under it.
struct Controller {
    std::string path;
    std::vector<RootHub> hubs;
};

}  // namespace

// Returns nullopt when the directory cannot be opened or lists no root hub. Otherwise the entries
// come in tree order: each controller, then each of its root hubs, each followed depth-first by
// the devices below it.
std::optional<std::vector<PobraUSBDeviceEntry>> CollectUsb() {
    std::string base = Under("/sys/bus/usb/devices");
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> devices;
    std::vector<Controller> controllers;
    while (struct dirent* ent = ::readdir(dir)) {
        std::string name = ent->d_name;
        // Names with ':' are interfaces ("1-0:1.0"), and names starting with '.' are the
        // directory's own links; neither is a device.
        if (name.find(':') != std::string::npos || name[0] == '.') continue;
        // "usb" followed by at least one digit marks a root hub; the size test keeps a bare "usb"
        // out.
        if (name.size() > 3 && name.compare(0, 3, "usb") == 0 && AllDigits(std::string_view(name).substr(3))) {
            auto real = RealPath(base + "/" + name);
            if (!real) continue;
            // The root hub link resolves into the controller's device directory, so its parent is
            // the controller. Two hubs with the same parent, such as usb1 and usb2 on one
            // controller, end up in one Controller.
            std::string controllerPath = Parent(*real);
            long bus = std::strtol(name.c_str() + 3, nullptr, 10);
            auto it = std::find_if(controllers.begin(), controllers.end(),
                                   [&](const Controller& c) { return c.path == controllerPath; });
            if (it == controllers.end()) {
                controllers.push_back({controllerPath, {}});
                it = std::prev(controllers.end());
            }
            it->hubs.push_back({bus, name});
        } else if (IsDeviceName(name)) {
            devices.push_back(name);
        }
    }
    ::closedir(dir);
    // Without root hubs there is nothing to hang devices on.
    if (controllers.empty()) return std::nullopt;

    for (auto& c : controllers)
        std::sort(c.hubs.begin(), c.hubs.end(), [](const RootHub& a, const RootHub& b) { return a.bus < b.bus; });
    // Every controller was created together with a hub, so front() exists. Controllers are ordered
    // by their lowest bus number.
    std::sort(controllers.begin(), controllers.end(),
              [](const Controller& a, const Controller& b) { return a.hubs.front().bus < b.hubs.front().bus; });

    // Children by parent name: "1-2" is a child of "usb1", "1-2.3" of "1-2".
    std::map<std::string, std::vector<std::string>> children;
    for (const std::string& d : devices) {
        size_t dot = d.rfind('.');
        // A name without a dot hangs directly off its bus's root hub: "3-1" → "usb3". Otherwise
        // the last port is stripped: "3-1.4.2" → "3-1.4".
        std::string parent = dot == std::string::npos ? "usb" + d.substr(0, d.find('-')) : d.substr(0, dot);
        children[parent].push_back(d);
    }
    for (auto& [parent, list] : children)
        std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) { return Ports(a) < Ports(b); });

    std::vector<PobraUSBDeviceEntry> entries;
    std::set<std::string> visited;
    // A generic lambda passed to itself so it can recurse. Each child's entry is appended before
    // its own children, which gives depth-first order.
    auto walk = [&](auto&& self, const std::string& parent) -> void {
        auto it = children.find(parent);
        if (it == children.end()) return;
        for (const std::string& child : it->second) {
            // visited keeps a device from being emitted twice should it be reachable under more
            // than one parent key.
            if (!visited.insert(child).second) continue;
            entries.push_back(DeviceEntry(base + "/" + child));
            self(self, child);
        }
    };
    for (const Controller& c : controllers) {
        PobraUSBDeviceEntry controller;
        // The controller's ids are the PCI vendor and device attributes of its directory, so its
        // name comes from pci.ids rather than usb.ids. Release has no counterpart and stays -1.
        controller.vendorId = HexFile(c.path + "/vendor");
        controller.productId = HexFile(c.path + "/device");
        controller.release = -1;
        if (controller.vendorId >= 0 && controller.productId >= 0)
            controller.name =
                LookupPciIds(static_cast<unsigned>(controller.vendorId), static_cast<unsigned>(controller.productId)).device;
        entries.push_back(std::move(controller));
        // Only devices below a listed root hub are reached by the walk.
        for (const RootHub& hub : c.hubs) {
            entries.push_back(DeviceEntry(base + "/" + hub.name));
            walk(walk, hub.name);
        }
    }
    return entries;
}

}  // namespace pobra::detail
