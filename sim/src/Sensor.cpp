// The measurement-device, correlation and sensor libraries over the monitors' sensor records.
// The HID handle, the open device and the sensor are addresses inside a monitor's record, so
// every handle is compared with the live monitors and never followed.
#include <cstring>

#include "World.h"
#include "pyxsen.h"
#include "qadra.h"
#include "sondra.h"

using namespace lxsim;
using namespace lxsim::detail;

namespace {

// The journal line and an injected status (true when one answers).
bool Enter(const char* function, const std::string& args, int32_t* status) {
    // The call is journalled before the injection check, so a call that answers with an injected
    // status still shows in the journal.
    EnsureLoaded();
    Record(function, nullptr, nullptr, args);
    return Injected(function, nullptr, status);
}

// The monitor whose sensor record holds the address in the member, or null.
Monitor* Owner(const void* address, char SensorState::*member) {
    if (!address) return nullptr;
    // Only connected monitors that report a sensor (nonzero flags) can own a handle. A handle
    // matches when it equals the address of the chosen member in that monitor's sensor record, so
    // the handle is never dereferenced.
    for (Monitor& m : S().monitors)
        if (m.connected && m.sensorFlags != 0 && address == &(m.sensor.*member)) return &m;
    return nullptr;
}

// A set-up call: the sensor's configured answer.
int Setup(const char* function, MDSensor sensor, int SensorState::*answer, const std::string& args) {
    Guard g(S().mutex);
    int32_t status = 0;
    if (Enter(function, args, &status)) return status;
    // A set-up call accepts only the handle MDGetHIDHandle returns, which is the address of the
    // record's sensor member.
    Monitor* m = Owner(sensor, &SensorState::sensor);
    // An unknown or stale handle fails; otherwise the call returns the configured status chosen
    // through the member pointer, unchanged.
    return m ? m->sensor.*answer : VOCTL_E_FAIL;
}

}  // namespace

extern "C" {

int MDOpenWithHIDHandle(void* hid, MDDevice* device) {
    Guard g(S().mutex);
    int32_t status = 0;
    // The out handle is cleared before the injection check, so every failure path, injected or
    // not, leaves the caller with null.
    if (device) *device = nullptr;
    if (Enter(__func__, Args(hid != nullptr), &status)) return status;
    Monitor* m = Owner(hid, &SensorState::hid);
    if (!m || !device) return VOCTL_E_FAIL;
    *device = &m->sensor.device;
    return VOCTL_OK;
}

MDSensor MDGetHIDHandle(MDDevice device) {
    Guard g(S().mutex);
    int32_t status = 0;
    // This call returns a handle and cannot carry a status, so an injected failure shows up only
    // as null.
    if (Enter(__func__, Args(device != nullptr), &status)) return nullptr;
    Monitor* m = Owner(device, &SensorState::device);
    // This returns the address of the sensor member, which is the handle that Setup and
    // PyxSensorGetCorrelation compare against.
    return m ? &m->sensor.sensor : nullptr;
}

int MDClose(MDDevice* device) {
    Guard g(S().mutex);
    // No injection check is made here: the call is journalled, the caller's handle is cleared, and
    // OK is always returned.
    Record(__func__, nullptr, nullptr, Args(device && *device));
    if (device) *device = nullptr;
    return VOCTL_OK;
}

int MDGetCorrelationID(int kind, const char* sensorSerial, unsigned referenceId, const char* referenceSerial,
                       const char* product, const char* serial, const VoDateTime*, int* correlationId,
                       int* matrixId) {
    Guard g(S().mutex);
    // Both outputs are zeroed first, so every failure path leaves 0 in them.
    if (correlationId) *correlationId = 0;
    if (matrixId) *matrixId = 0;
    int32_t status = 0;
    if (Enter(__func__, Args(kind, sensorSerial, referenceId, referenceSerial, product, serial), &status))
        return status;
    if (!correlationId || !matrixId || !product || !serial) return VOCTL_E_FAIL;
    // The monitor is looked up by the serial and product strings, not by a sensor handle. The
    // kind, the sensor serial and the reference serial only reach the journal.
    Monitor* m = FindMonitor(serial, product);
    if (!m) return VOCTL_E_FAIL;
    // The correlation table is keyed by the reference ID, and each value pairs the correlation ID
    // with the matrix ID. A reference ID that is not in the table fails.
    const auto it = m->sensor.correlationIds.find(referenceId);
    if (it == m->sensor.correlationIds.end()) return VOCTL_E_FAIL;
    *correlationId = it->second.first;
    *matrixId = it->second.second;
    return VOCTL_OK;
}

int PyxSensorSetup(MDSensor sensor, int a, int b) {
    // The values a and b only reach the journal; the answer depends only on the handle.
    return Setup(__func__, sensor, &SensorState::setupStatus, Args(sensor != nullptr, a, b));
}

int PyxSensorSetupByPriority(MDSensor sensor, int a, int brightnessFirst) {
    return Setup(__func__, sensor, &SensorState::setupByPriorityStatus, Args(sensor != nullptr, a, brightnessFirst));
}

int PyxSensorGetCorrelation(MDSensor sensor, VoDateTime* date, int* referenceId, char serial[PYXSEN_SERIAL_SIZE]) {
    Guard g(S().mutex);
    int32_t status = 0;
    if (referenceId) *referenceId = 0;
    if (serial) serial[0] = '\0';
    if (Enter(__func__, Args(sensor != nullptr), &status)) return status;
    Monitor* m = Owner(sensor, &SensorState::sensor);
    if (!m || !date || !referenceId || !serial) return VOCTL_E_FAIL;
    // A nonzero configured correlation status is returned as is, which leaves referenceId at 0,
    // serial empty and the date untouched.
    if (m->sensor.correlationStatus != 0) return m->sensor.correlationStatus;
    *date = m->sensor.correlationDate;
    *referenceId = m->sensor.referenceId;
    // The buffer is zero-filled and at most PYXSEN_SERIAL_SIZE - 1 bytes are copied, so the result
    // stays terminated. With a size of 16, a 20-character serial keeps its first 15 characters.
    std::memset(serial, 0, PYXSEN_SERIAL_SIZE);
    std::memcpy(serial, m->sensor.referenceSerial.data(),
                std::min<size_t>(m->sensor.referenceSerial.size(), PYXSEN_SERIAL_SIZE - 1));
    return VOCTL_OK;
}

}  // extern "C"
