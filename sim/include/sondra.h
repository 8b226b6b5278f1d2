#ifndef LX_SONDRA_H
#define LX_SONDRA_H
/* The maker's measurement-device library (libsondra): the built-in sensor behind a monitor's
 * HID handle. */
#ifdef __cplusplus
extern "C" {
#endif

#ifndef SONDRA_API
#define SONDRA_API __attribute__((visibility("default")))
#endif

typedef void *MDDevice; /* 0 = none */
typedef void *MDSensor; /* 0 = none */

SONDRA_API int MDOpenWithHIDHandle(void *hid, MDDevice *device);
SONDRA_API MDSensor MDGetHIDHandle(MDDevice device);
/* Closes and nulls *device; a null *device is accepted. */
SONDRA_API int MDClose(MDDevice *device);

#ifdef __cplusplus
}
#endif

#endif
