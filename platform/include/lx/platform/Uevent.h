#pragma once
// The kernel's uevents as window messages: what one message says (a pure function of its bytes),
// the vendor and product of a USB device read from its attributes, the device-interface name
// Windows would give the device, and the broadcast the message stands for.
//
// A kernel uevent is one datagram: "ACTION@DEVPATH", then KEY=VALUE fields, each ended by a
// zero byte. Only two kinds mean something to the host:
// - a USB device (SUBSYSTEM=usb, DEVTYPE=usb_device) added or removed: a device-interface
//   arrival or completed removal of the USB device class, whatever its vendor (the host's
//   handler sorts the maker's devices out); vendor and product come from PRODUCT=;
// - a drm change with HOTPLUG=1 (a monitor plugged or unplugged): a display change.
// Everything else is ignored; a message that is not a well-formed kernel uevent is dropped with
// the fault named.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lx/platform/Export.h"

namespace lx::platform {

// The longest message read; a longer one is over-long. The kernel's own are below 2.5 KiB.
inline constexpr std::size_t kUeventMaxBytes = 8192;

enum class UeventKind {
    Ignored,         // well formed, of no interest (another subsystem, action or device type)
    DeviceArrival,   // a USB device added
    DeviceRemoval,   // a USB device removed
    DisplayChange,   // a drm hot-plug change
    Dropped,         // not a well-formed kernel uevent, or a USB device with an unreadable PRODUCT=
};

enum class UeventFault {
    None,
    Malformed,   // no "action@/path" header, a field without '=', a repeated or missing key, or
                 // ACTION / DEVPATH other than the header's
    Truncated,   // the last field is not ended by a zero byte
    OverLong,    // more than kUeventMaxBytes
    NotKernel,   // udev's own format ("libudev" header), not the kernel's
    BadProduct,  // PRODUCT= of a USB device is not "vendor/product[/...]" in 1 to 4 hex digits each
};

struct Uevent {
    UeventKind kind = UeventKind::Ignored;
    UeventFault fault = UeventFault::None;  // why a Dropped message was dropped
    std::string devpath;                    // of a USB device event
    bool hasIds = false;                    // PRODUCT= gave the two ids below
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// What the message says. Reads nothing but its bytes.
LXPLATFORM_API Uevent ParseUevent(std::string_view message);

// The fault as words for a log line ("malformed", "truncated", ...).
LXPLATFORM_API const char* UeventFaultText(UeventFault fault);

// The vendor and product of the USB device at devpath from its idVendor and idProduct
// attributes below sysRoot (normally "/sys"). False when devpath is not a plain path below
// /devices, or either attribute is missing or not four hexadecimal digits.
LXPLATFORM_API bool ReadUsbIds(const std::string& sysRoot, const std::string& devpath, std::uint16_t* vendorId,
                               std::uint16_t* productId);

// The device-interface name of a USB device, in the form Windows gives it:
// "\\?\USB#VID_vvvv&PID_pppp#<instance>#{A5DCBF10-6530-11D2-901F-00C04FB951ED}". The instance
// keeps letters, digits, '.', '-' and '_' (others become '_') and at most 64 of them.
LXPLATFORM_API std::string UsbDeviceInterfaceName(std::uint16_t vendorId, std::uint16_t productId,
                                                  const std::string& instance);

// Posts what the event stands for to the registered windows: WM_DEVICECHANGE with an arrival or
// completed removal of the USB device interface class (only when it has its ids; the instance is
// the last part of its device path), or WM_DISPLAYCHANGE. The number of windows reached.
LXPLATFORM_API int PostUevent(const Uevent& event);

}  // namespace lx::platform
