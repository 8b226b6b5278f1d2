/*
 * Parses kernel uevent messages into the few events the host reacts to, USB device arrival or
 * removal and DRM hotplug, and rebroadcasts them as device-interface or display-change
 * notifications. ParseUevent checks the framing, matches the header against ACTION and DEVPATH,
 * and fills a Uevent that PostUevent turns into a broadcast. ReadUsbIds reads vendor and product
 * IDs from a device's idVendor and idProduct files under a given root, and UsbDeviceInterfaceName
 * builds the interface name broadcast for a device.
 */
#include "lx/platform/Uevent.h"

#include <cstdio>
#include <optional>

#include "lx/platform/RegularFile.h"
#include "lx/platform/Window.h"

namespace lx::platform {

namespace {

// Messages starting with these eight bytes are udev's own format, not the kernel's, and are
// dropped.
constexpr std::string_view kUdevHeader("libudev\0", 8);
constexpr std::size_t kInstanceMax = 64;

// The fields the host reads; a second occurrence of any of them makes the message ambiguous.
struct Fields {
    std::optional<std::string_view> action, devpath, subsystem, devtype, product, hotplug;
};

// Returns the slot for a field the host reads, or null for any other key, which the parser skips.
std::optional<std::string_view>* FieldFor(Fields& fields, std::string_view key) {
    if (key == "ACTION") return &fields.action;
    if (key == "DEVPATH") return &fields.devpath;
    if (key == "SUBSYSTEM") return &fields.subsystem;
    if (key == "DEVTYPE") return &fields.devtype;
    if (key == "PRODUCT") return &fields.product;
    if (key == "HOTPLUG") return &fields.hotplug;
    return nullptr;
}

Uevent Dropped(UeventFault fault) {
    Uevent event;
    event.kind = UeventKind::Dropped;
    event.fault = fault;
    return event;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One to four hexadecimal digits and nothing else.
std::optional<std::uint16_t> HexId(std::string_view text) {
    // At most four digits keeps the value within 16 bits, so the final cast never truncates;
    // "1d6b" gives 0x1D6B.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

// "vendor/product" or "vendor/product/bcdDevice", as the kernel writes PRODUCT= of a USB device.
bool ParseProduct(std::string_view text, Uevent& event) {
    const std::size_t first = text.find('/');
    if (first == std::string_view::npos) return false;
    const std::string_view rest = text.substr(first + 1);
    const std::optional<std::uint16_t> vendor = HexId(text.substr(0, first));
    // The product ID ends at a second slash, so a bcdDevice part is ignored; "46d/c52b/1201" gives
    // vendor 0x046D and product 0xC52B.
    const std::optional<std::uint16_t> product = HexId(rest.substr(0, rest.find('/')));
    if (!vendor || !product) return false;
    event.hasIds = true;
    event.vendorId = *vendor;
    event.productId = *product;
    return true;
}

// A device path the kernel could have written: below /devices, no empty, "." or ".." part.
bool PlainDevicePath(const std::string& devpath) {
    constexpr std::string_view kRoot = "/devices/";
    if (devpath.compare(0, kRoot.size(), kRoot) != 0 || devpath.size() > 1024) return false;
    // Parts start after the leading slash; letting start reach the size catches an empty last
    // part, so "/devices/x/" fails on the empty part after its final slash.
    std::size_t start = 1;
    while (start <= devpath.size()) {
        std::size_t end = devpath.find('/', start);
        if (end == std::string::npos) end = devpath.size();
        const std::string_view part(devpath.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ReadFourHex(const std::string& path, std::uint16_t* value) {
    std::string text;
    // With wholeOnly false a longer file is cut at 16 bytes rather than refused, and then fails
    // the four-digit check.
    if (ReadRegularFile(path, 16, false, text) != FileReadResult::Read) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() != 4) return false;
    const std::optional<std::uint16_t> id = HexId(text);
    if (!id) return false;
    *value = *id;
    return true;
}

}  // namespace

Uevent ParseUevent(std::string_view message) {
    if (message.size() > kUeventMaxBytes) return Dropped(UeventFault::OverLong);
    if (message.substr(0, kUdevHeader.size()) == kUdevHeader) return Dropped(UeventFault::NotKernel);
    if (message.empty()) return Dropped(UeventFault::Malformed);
    // With a final zero byte, every find for a zero byte below succeeds, so no piece runs past the
    // end.
    if (message.back() != '\0') return Dropped(UeventFault::Truncated);

    // The header, then the fields; every piece ends with the zero byte checked above.
    std::size_t end = message.find('\0');
    const std::string_view header = message.substr(0, end);
    const std::size_t at = header.find('@');
    // The header must be action@/path with a non-empty action.
    if (at == 0 || at == std::string_view::npos || at + 1 >= header.size() || header[at + 1] != '/')
        return Dropped(UeventFault::Malformed);
    Fields fields;
    for (std::size_t start = end + 1; start < message.size(); start = end + 1) {
        end = message.find('\0', start);
        const std::string_view field = message.substr(start, end - start);
        const std::size_t equals = field.find('=');
        // A piece with no '=' or an empty key, including an empty piece between two zero bytes,
        // makes the message malformed.
        if (equals == 0 || equals == std::string_view::npos) return Dropped(UeventFault::Malformed);
        std::optional<std::string_view>* slot = FieldFor(fields, field.substr(0, equals));
        if (!slot) continue;
        if (*slot) return Dropped(UeventFault::Malformed);
        *slot = field.substr(equals + 1);
    }
    // ACTION and DEVPATH must repeat the header's two halves exactly, so header and fields cannot
    // disagree.
    if (!fields.action || !fields.devpath || !fields.subsystem || *fields.action != header.substr(0, at) ||
        *fields.devpath != header.substr(at + 1))
        return Dropped(UeventFault::Malformed);

    Uevent event;
    const std::string_view action = *fields.action;
    // Only whole USB devices that are added or removed become device events; comparing an absent
    // optional with a string gives false.
    if (*fields.subsystem == "usb" && fields.devtype == "usb_device" && (action == "add" || action == "remove")) {
        // PRODUCT may be missing, but one that is present and unreadable drops the event.
        if (fields.product && !ParseProduct(*fields.product, event)) return Dropped(UeventFault::BadProduct);
        event.kind = action == "add" ? UeventKind::DeviceArrival : UeventKind::DeviceRemoval;
        event.devpath = std::string(*fields.devpath);
    } else if (*fields.subsystem == "drm" && action == "change" && fields.hotplug == "1") {
        event.kind = UeventKind::DisplayChange;
    }
    return event;
}

const char* UeventFaultText(UeventFault fault) {
    switch (fault) {
        case UeventFault::None:
            return "no fault";
        case UeventFault::Malformed:
            return "malformed";
        case UeventFault::Truncated:
            return "truncated";
        case UeventFault::OverLong:
            return "over-long";
        case UeventFault::NotKernel:
            return "not from the kernel (udev's format)";
        case UeventFault::BadProduct:
            return "an unreadable PRODUCT";
    }
    return "unknown";
}

bool ReadUsbIds(const std::string& sysRoot, const std::string& devpath, std::uint16_t* vendorId,
                std::uint16_t* productId) {
    // Refusing "." and ".." parts keeps the joined path from climbing out of sysRoot.
    if (!vendorId || !productId || !PlainDevicePath(devpath)) return false;
    std::uint16_t vendor = 0, product = 0;
    if (!ReadFourHex(sysRoot + devpath + "/idVendor", &vendor) || !ReadFourHex(sysRoot + devpath + "/idProduct", &product))
        return false;
    *vendorId = vendor;
    *productId = product;
    return true;
}

std::string UsbDeviceInterfaceName(std::uint16_t vendorId, std::uint16_t productId, const std::string& instance) {
    std::string kept;
    // The instance is cut to 64 bytes and any byte outside letters, digits, '.', '-' and '_'
    // becomes '_', so it cannot add '#' or '\' to the name.
    for (char c : instance.substr(0, kInstanceMax)) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                           c == '-' || c == '_';
        kept += plain ? c : '_';
    }
    char ids[32];
    // IDs become four uppercase hex digits, so vendor 0x46d gives VID_046D; the 17 characters and
    // the zero fit the buffer.
    std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", vendorId, productId);
    return std::string("\\\\?\\USB#") + ids + "#" + kept + "#{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
}

int PostUevent(const Uevent& event) {
    switch (event.kind) {
        case UeventKind::DeviceArrival:
        case UeventKind::DeviceRemoval: {
            // A device event without IDs cannot name its interface, so nothing is broadcast.
            if (!event.hasIds) return 0;
            const WPARAM what = event.kind == UeventKind::DeviceArrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
            // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the
            // instance.
            const std::string instance = event.devpath.substr(event.devpath.rfind('/') + 1);
            return BroadcastDeviceInterfaceChange(what, GUID_DEVINTERFACE_USB_DEVICE,
                                                  UsbDeviceInterfaceName(event.vendorId, event.productId, instance));
        }
        case UeventKind::DisplayChange:
            return BroadcastDisplayChange();
        case UeventKind::Ignored:
        case UeventKind::Dropped:
            break;
    }
    return 0;
}

}  // namespace lx::platform
