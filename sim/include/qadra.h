#ifndef LX_QADRA_H
#define LX_QADRA_H
/* The maker's sensor-correlation library (libqadra). */
#include "voctl_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef QADRA_API
#define QADRA_API __attribute__((visibility("default")))
#endif

/* The correlation and matrix identifiers of a sensor; on failure both are 0. */
QADRA_API int MDGetCorrelationID(int kind, const char *sensorSerial, unsigned referenceId,
                                 const char *referenceSerial, const char *product, const char *serial,
                                 const VoDateTime *date, int *correlationId, int *matrixId);

#ifdef __cplusplus
}
#endif

#endif
