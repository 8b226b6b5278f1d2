// Facts of a monitor that the reports carry: colour-mode names, firmware, ports and settings.
#include <cstring>
#include <vector>

#include "device/MonitorControl.h"
#include "device/VoErrorException.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

// The library keeps "Adobe RGB" with 0x01 in place of the blank.
const std::string kAdobeRgb = "Adobe RGB";
// Only this exact name is translated, in both directions: getColorModeName turns the stored form
// back into "Adobe RGB" and setColorModeName turns "Adobe RGB" into the stored form, so a name
// read and written back comes out unchanged.
const std::string kAdobeRgbStored = std::string("Adobe") + '\x01' + "RGB";

// The text up to the first NUL, never beyond the buffer.
std::string BufferText(const std::vector<char>& buffer) {
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

// Monitors with the mode interface take the index as it is; the others read the fine-contrast
// name, with the index converted by indexToFineContrast. The size is asked first and the buffer
// sized to it, so a size of zero or below returns kVoFailure before any name call.
int MonitorControl::getColorModeName(std::string& name, int index) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    int status;
    std::vector<char> buffer;
    if (hasModeInterface()) {
        const int size = VoCtrlGetModeNameSize(s, p);
        if (size <= 0) return kVoFailure;
        buffer.assign(static_cast<size_t>(size), 0);
        status = VoCtrlGetModeName(s, p, index, buffer.data(), size);
    } else {
        const int size = VoCtrlGetFineContrastNameSize(s, p);
        if (size <= 0) return kVoFailure;
        buffer.assign(static_cast<size_t>(size), 0);
        status = VoCtrlGetFineContrastName(s, p, indexToFineContrast(index), buffer.data(), size);
    }
    // On a failing status the caller's name keeps its old value; the library status, warnings
    // included, is returned either way.
    if (VoSucceeded(status)) {
        name = BufferText(buffer);
        if (name == kAdobeRgbStored) name = kAdobeRgb;
    }
    return status;
}

// A name size of zero is taken to mean the monitor keeps no names, so kVoFailure is returned
// without calling the setter.
int MonitorControl::setColorModeName(const std::string& name, int index) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const std::string stored = name == kAdobeRgb ? kAdobeRgbStored : name;
    if (hasModeInterface()) {
        if (VoCtrlGetModeNameSize(s, p) == 0) return kVoFailure;
        return VoCtrlSetModeName(s, p, index, stored.c_str());
    }
    if (VoCtrlGetFineContrastNameSize(s, p) == 0) return kVoFailure;
    return VoCtrlSetFineContrastName(s, p, indexToFineContrast(index), stored.c_str());
}

// The records are fetched first and then formatted into one text by a second library call. When
// the formatted size is not positive, the records call's status is returned and the monitor's
// fields are not touched.
int MonitorControl::getFirmwareVersions(data::Monitor& monitor) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    const int count = VoCtrlGetOSDDisplayFirmwareVersionsCount(s, p);
    if (count <= 0) return kVoFailure;
    std::vector<VoFirmwareRecord> records(static_cast<size_t>(count));
    std::memset(records.data(), 0, records.size() * sizeof(VoFirmwareRecord));
    int status = VoCtrlGetOSDDisplayFirmwareVersions(s, p, records.data(), count);
    if (!VoSucceeded(status)) return status;
    const int size = VoCtrlGetOSDDisplayFirmwareVersionsStringSize(count);
    if (size <= 0) return status;
    std::vector<char> buffer(static_cast<size_t>(size), 0);
    status = VoCtrlGetOSDDisplayFirmwareVersionsString(records.data(), count, buffer.data(), size);
    if (!VoSucceeded(status)) return status;

    // All three fields are reset before the split, so a text with fewer pieces leaves the later
    // fields unset. For example, "A-B" sets System to "A" and Controller to "B", leaving DP unset;
    // "A-B-C-D" sets "A", "B" and "C", and "D" is dropped.
    monitor.System = lx::OptionalString("", false);
    monitor.Controller = lx::OptionalString("", false);
    monitor.DP = lx::OptionalString("", false);
    lx::OptionalString* targets[] = {&monitor.System, &monitor.Controller, &monitor.DP};
    const std::string text = BufferText(buffer);
    size_t start = 0;
    for (lx::OptionalString* target : targets) {
        const size_t dash = text.find('-', start);
        target->Set(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    return status;
}

int MonitorControl::getInputPorts(data::Monitor& monitor) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    // Cleared first, so a failing or empty query never leaves ports from an earlier call.
    monitor.InputPorts.clear();
    const int count = VoCtrlGetInputPortCount(s, p);
    if (count > 0) {
        std::vector<int> ports(static_cast<size_t>(count), 0);
        // Any negative status leaves the list empty, the success warning included.
        if (VoCtrlGetInputPorts(s, p, ports.data(), count) >= 0)
            for (int port : ports) monitor.InputPorts.push_back(static_cast<uint32_t>(port));
    }
    // A count of zero is reported as a failure too, not as an empty success.
    return monitor.InputPorts.empty() ? kVoFailure : 0;
}

int MonitorControl::getMonitorSettings(data::Monitor& monitor) {
    const char* s = serial.value.c_str();
    const char* p = product.value.c_str();
    return VoGuard([&] {
        // Library value v maps to v - 1 for v in 1..last; anything else is left unset.
        auto fill = [](lx::OptionalUnsigned& field, int value, int last) {
            // With last 5, a library value of 3 is stored as 2; a value of 0 or 6 leaves the field
            // unset.
            if (value >= 1 && value <= last) field = lx::OptionalUnsigned(static_cast<uint32_t>(value - 1), true);
            else field = lx::OptionalUnsigned(0, false);
        };
        if (VoCtrlSupportedKZQPriority(s, p) != 0) {
            int value = 0;
            VO_CHECK(VoCtrlGetKZQPriority(s, p, &value));
            fill(monitor.KZQPriority, value, 2);
        } else {
            monitor.KZQPriority = lx::OptionalUnsigned(0, false);
        }
        // Self-calibration G5 monitors never report this setting, even where the library supports
        // it.
        if (VoCtrlSupportedRangeExtension(s, p) != 0 && !isSelfCalibrationG5()) {
            int value = 0;
            VO_CHECK(VoCtrlGetRangeExtension(s, p, &value));
            fill(monitor.RangeExtension, value, 5);
        } else {
            monitor.RangeExtension = lx::OptionalUnsigned(0, false);
        }
        if (VoCtrlSupportedRangeExtensionSetting(s, p) != 0) {
            int value = 0;
            VO_CHECK(VoCtrlGetRangeExtensionSetting(s, p, &value));
            fill(monitor.SuperWhite, value, 3);
        } else {
            monitor.SuperWhite = lx::OptionalUnsigned(0, false);
        }
        int keyLock = 0;
        VO_CHECK(VoCtrlGetKeyLockState(s, p, &keyLock));
        // Library state 1 is reported as 1, states 2 and 10 as 2, and every other state as 0; the
        // field is always marked set.
        const uint32_t reported = keyLock == 1 ? 1u : (keyLock == 2 || keyLock == 10) ? 2u : 0u;
        monitor.KeyLock = lx::OptionalUnsigned(reported, true);
        return 0;
    });
}

}  // namespace lx::orvane::device
