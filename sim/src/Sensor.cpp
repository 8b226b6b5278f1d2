// The measurement-device, correlation and sensor libraries. Their monitor behaviour comes
// with the calibration-record work that first uses them; for now they answer "not supported"
// after the checks every caller may rely on (a null device closes cleanly, a failed
// correlation gives both ids 0).
#include "World.h"
#include "pyxsen.h"
#include "qadra.h"
#include "sondra.h"

using namespace lxsim::detail;

namespace {
int32_t Enter(const char* function, const std::string& args) {
    Guard g(S().mutex);
    Record(function, nullptr, nullptr, args);
    int32_t status = VOCTL_E_NOT_SUPPORTED;
    Injected(function, nullptr, &status);
    return status;
}
}  // namespace

extern "C" {

int MDOpenWithHIDHandle(void* hid, MDDevice* device) {
    const int32_t status = Enter(__func__, Args(hid != nullptr));
    if (device) *device = nullptr;
    return status;
}

MDSensor MDGetHIDHandle(MDDevice device) {
    Enter(__func__, Args(device != nullptr));
    return nullptr;
}

int MDClose(MDDevice* device) {
    Guard g(S().mutex);
    Record(__func__, nullptr, nullptr, Args(device && *device));
    if (device) *device = nullptr;
    return VOCTL_OK;
}

int MDGetCorrelationID(int kind, const char* sensorSerial, unsigned referenceId, const char* referenceSerial,
                       const char* product, const char* serial, const VoDateTime*, int* correlationId,
                       int* matrixId) {
    const int32_t status = Enter(__func__, Args(kind, sensorSerial, referenceId, referenceSerial, product, serial));
    if (correlationId) *correlationId = 0;
    if (matrixId) *matrixId = 0;
    return status;
}

int PyxSensorSetup(MDSensor sensor, int a, int b) { return Enter(__func__, Args(sensor != nullptr, a, b)); }

int PyxSensorSetupByPriority(MDSensor sensor, int a, int brightnessFirst) {
    return Enter(__func__, Args(sensor != nullptr, a, brightnessFirst));
}

int PyxSensorGetCorrelation(MDSensor sensor, VoDateTime*, int* referenceId, char serial[PYXSEN_SERIAL_SIZE]) {
    const int32_t status = Enter(__func__, Args(sensor != nullptr));
    if (referenceId) *referenceId = 0;
    if (serial) serial[0] = '\0';
    return status;
}

}  // extern "C"
