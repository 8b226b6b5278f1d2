#ifndef LX_PYXSEN_H
#define LX_PYXSEN_H
/* The maker's monitor-sensor library (libpyxsen). Its functions are named here. */
#include "sondra.h"
#include "voctl_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef PYXSEN_API
#define PYXSEN_API __attribute__((visibility("default")))
#endif

#define PYXSEN_SERIAL_SIZE 33

PYXSEN_API int PyxSensorSetup(MDSensor sensor, int a /* 3 */, int b /* 0 */);
PYXSEN_API int PyxSensorSetupByPriority(MDSensor sensor, int a /* 1 */, int brightnessFirst);
/* Reference sensor id (0 = none), its serial (at most 32 characters) and the correlation date. */
PYXSEN_API int PyxSensorGetCorrelation(MDSensor sensor, VoDateTime *date, int *referenceId,
                                       char serial[PYXSEN_SERIAL_SIZE]);

#ifdef __cplusplus
}
#endif

#endif
