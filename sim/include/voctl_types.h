#ifndef LX_VOCTL_TYPES_H
#define LX_VOCTL_TYPES_H
/* Shared types and status values of the maker's monitor-control library. */
#include <stdint.h>

#include "colour_record.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef VOCTL_API
#define VOCTL_API __attribute__((visibility("default")))
#endif

/* Status values. A call succeeds when its status is 0 or positive, or exactly
 * VOCTL_S_INFO; every other negative value is a failure. */
#define VOCTL_OK 0
#define VOCTL_E_FAIL ((int32_t)0x80000000)
#define VOCTL_S_INFO ((int32_t)0x80000006)
#define VOCTL_E_NOT_SUPPORTED ((int32_t)0x80000007)

/* Identity limits: serial at most 8 characters, product at most 16 (plus the NUL). */
#define VOCTL_SERIAL_SIZE 9
#define VOCTL_PRODUCT_SIZE 17

/* Pointer-sized handle of a V5 object; 0 means none. */
typedef intptr_t VoHandle;

/* Date record of the self-calibration calls, 6 bytes, no seconds. */
#pragma pack(push, 1)
typedef struct VoDateTime {
    uint16_t year;
    uint8_t month, day, hour, minute;
} VoDateTime;
#pragma pack(pop)

/* Native red, green, blue, white and black of a monitor, 720 bytes. */
typedef struct VoSystemChromaticity {
    colour red, green, blue, white, black;
} VoSystemChromaticity;

/* One opaque firmware-version record (40 bytes), interpreted only by the library. */
typedef struct VoFirmwareRecord {
    unsigned char bytes[40];
} VoFirmwareRecord;

/* Sizes of the byte records exchanged with the self-calibration store. */
#define VOCTL_TARGET_V3_SIZE 608
#define VOCTL_RESULT_V4_SIZE 744
#define VOCTL_RESULT_SETTING_SIZE 152
#define VOCTL_SCHEDULE_SIZE 16
#define VOCTL_SCHEDULE_V2_SIZE 28
#define VOCTL_SELF_CORRECTION_SIZE 32
#define VOCTL_SIGNAL_INFO_SIZE 24
#define VOCTL_ENABLE_LIST_SIZE 16

#ifdef __cplusplus
}
static_assert(sizeof(VoDateTime) == 6, "VoDateTime is 6 bytes");
static_assert(sizeof(VoSystemChromaticity) == 720, "five colour records");
static_assert(sizeof(VoFirmwareRecord) == 40, "firmware record is 40 bytes");
#endif

#endif
