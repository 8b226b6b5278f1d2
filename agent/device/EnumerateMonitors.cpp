/*
 * Asks the monitor-control library for its monitors, optionally after a new search. It reads each
 * monitor's serial and product into strings and skips any index whose read fails.
 */
#include "device/EnumerateMonitors.h"

#include <cstring>

#include "voctl.h"

namespace lx::orvane {

namespace {

// The text up to the first NUL, never beyond the buffer.
std::string BoundedText(const char* buffer, std::size_t size) {
    return std::string(buffer, strnlen(buffer, size));
}

}  // namespace

std::vector<MonitorIdentity> EnumerateMonitors(bool rescan) {
    std::vector<MonitorIdentity> monitors;
    if (rescan) {
        // The search's status is not checked; the count read afterwards decides the list.
        VoCtrlFind(0, 0);
    }
    const int count = VoCtrlGetNumMonitors();
    if (count <= 0) {
        return monitors;
    }
    monitors.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        char serial[VOCTL_SERIAL_SIZE];
        char product[VOCTL_PRODUCT_SIZE];
        std::memset(serial, 0, sizeof serial);
        std::memset(product, 0, sizeof product);
        const int32_t status = VoCtrlGetSerialProduct(index, serial, product);
        if (status < 0 && status != VOCTL_S_INFO) {
            continue;
        }
        // The last byte of each buffer is left out of the text, so the text ends inside the buffer
        // even when the library fills every byte.
        monitors.emplace_back(BoundedText(serial, sizeof serial - 1),
                              BoundedText(product, sizeof product - 1));
    }
    return monitors;
}

}  // namespace lx::orvane
