// Device-change messages of the host's window: registration for a device-interface class and
// the parsing of the broadcast records into vendor id, product id and name.
#include <cctype>
#include <cstddef>
#include <cstring>
#include <memory>

#include "lx/orvane/Helpers.h"
#include "lx/platform/Window.h"

namespace {

namespace platform = lx::platform;

constexpr std::size_t kNameOffset = offsetof(platform::DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
constexpr std::size_t kNameCapacity = sizeof(DNDeviceRecord::name) - 1;
constexpr std::size_t kIdDigits = 4;

// The hexadecimal prefix of the four characters after key ("VID_", "PID_"); 0 when the key is
// missing, fewer than four characters follow it, or the first one is no hex digit.
uint16_t IdAfter(const char* name, std::size_t length, const char* key) {
    const char* found = nullptr;
    const std::size_t keyLength = std::strlen(key);
    for (std::size_t i = 0; i + keyLength <= length; ++i) {
        if (std::memcmp(name + i, key, keyLength) == 0) {
            found = name + i;
            break;
        }
    }
    if (!found) return 0;
    const std::size_t start = static_cast<std::size_t>(found - name) + keyLength;
    if (length - start < kIdDigits) return 0;
    unsigned value = 0;
    for (std::size_t i = 0; i < kIdDigits; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[start + i]);
        if (!std::isxdigit(c)) break;
        value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

extern "C" {

void* DNHelperRegisterDeviceNotification(void* window, int kind) {
    platform::GUID interfaceClass{};
    if (kind == 0) {
        platform::HidD_GetHidGuid(&interfaceClass);
    } else if (kind == 1) {
        interfaceClass = platform::GUID_DEVINTERFACE_USB_DEVICE;
    } else {
        return nullptr;
    }
    auto filter = std::make_unique<platform::DEV_BROADCAST_DEVICEINTERFACE_A>();
    filter->dbcc_size = sizeof(platform::DEV_BROADCAST_DEVICEINTERFACE_A);
    filter->dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
    filter->dbcc_reserved = 0;
    filter->dbcc_classguid = interfaceClass;
    filter->dbcc_name[0] = '\0';
    return platform::RegisterDeviceNotification(static_cast<platform::HWND>(window), filter.get(), 0);
}

int DNHelperUnregisterDeviceNotification(void* handle) { return platform::UnregisterDeviceNotification(handle); }

int DNHelperParseMessage(uintptr_t event, const void* header, DNDeviceRecord* record) {
    if (event == 0 || !header || !record) return 0;
    const auto* broadcast = static_cast<const platform::DEV_BROADCAST_HDR*>(header);
    if (broadcast->dbch_devicetype != platform::DBT_DEVTYP_DEVICEINTERFACE) return 0;

    // The name lies within the record's own size; never read past it or past our field.
    const char* source = reinterpret_cast<const char*>(header) + kNameOffset;
    std::size_t available = broadcast->dbch_size > kNameOffset ? broadcast->dbch_size - kNameOffset : 0;
    if (available > kNameCapacity) available = kNameCapacity;
    char name[sizeof(DNDeviceRecord::name)];
    std::size_t length = 0;
    while (length < available && source[length] != '\0') {
        name[length] = static_cast<char>(std::toupper(static_cast<unsigned char>(source[length])));
        ++length;
    }
    name[length] = '\0';

    record->vendorId = IdAfter(name, length, "VID_");
    record->productId = IdAfter(name, length, "PID_");
    std::memcpy(record->name, name, length + 1);

    if (event == platform::DBT_DEVICEARRIVAL) return 1;
    if (event == platform::DBT_DEVICEREMOVECOMPLETE) return 2;
    return 0;
}

int DNHelperGetDORVDeviceCategory(uint16_t productId) {
    switch (productId >> 14) {
        case 1:
            return 1;
        case 2:
        case 3:
            return 0;
        default:
            break;
    }
    if (productId == 2) return 1;
    if (productId == 13) return 2;
    return 0;
}
}
