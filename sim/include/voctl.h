#ifndef LX_VOCTL_H
#define LX_VOCTL_H
/* The maker's monitor-control library (libvoctl) as this system calls it.
 *
 * Conventions:
 * - Almost every function takes the monitor's identity first: serial (at most 8 characters)
 *   and product (at most 16), NUL-terminated. VOCTL_ID spells that pair.
 * - Functions returning int are statuses (see voctl_types.h) unless their comment says
 *   "count", "size" or "truth": those return the number itself (0 = none) or non-zero = yes.
 * - Out-parameters are preset by the caller and are only meaningful after success.
 * - Array functions take a caller-owned buffer and its element count; sizes are checked.
 * - A call on a monitor the last VoCtrlFind did not list fails with VOCTL_E_FAIL (a count or
 *   truth answers 0, a handle function 0); an operation the monitor's class lacks gives
 *   VOCTL_E_NOT_SUPPORTED. */
#include <stdint.h>

#include "voctl_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOCTL_ID const char *serial, const char *product

/* ---- List and identity ---------------------------------------------------------------- */
VOCTL_API int VoCtrlFind(int reserved1, int reserved2); /* count: rescans, the found list becomes the connected set */
VOCTL_API int VoCtrlRelease(void);                      /* drops the found list; idempotent */
VOCTL_API int VoCtrlGetNumMonitors(void);               /* count of the found list */
VOCTL_API int VoCtrlGetSerialProduct(int index, char serial[VOCTL_SERIAL_SIZE], char product[VOCTL_PRODUCT_SIZE]);
VOCTL_API int VoCtrlGetCompatibilityMode(VOCTL_ID, int *on);
VOCTL_API int VoCtrlSetCompatibilityMode(VOCTL_ID, int on);

/* ---- Capability queries (truth) ------------------------------------------------------- */
VOCTL_API int VoCtrlSupportedSelfCalibration(VOCTL_ID);
VOCTL_API int VoCtrlSupportedSelfCalibrationV5(VOCTL_ID);
VOCTL_API int VoCtrlSupportedMode(VOCTL_ID);
VOCTL_API int VoCtrlSupportedSelfCorrection(VOCTL_ID);
VOCTL_API int VoCtrlSupportedKZQPriority(VOCTL_ID);
VOCTL_API int VoCtrlSupportedRangeExtension(VOCTL_ID);
VOCTL_API int VoCtrlSupportedRangeExtensionSetting(VOCTL_ID);
VOCTL_API int VoCtrlSupportedCalibrationExecutionTime(VOCTL_ID);
VOCTL_API int VoCtrlSupportedMaxCandela(VOCTL_ID);
VOCTL_API int VoCtrlSupportedCandela(VOCTL_ID);
VOCTL_API int VoCtrlSupportedClipping(VOCTL_ID);
VOCTL_API int VoCtrlSupportedGamutIndex(VOCTL_ID);
VOCTL_API int VoCtrlSupportedHLGSystemGammaClipping(VOCTL_ID);
VOCTL_API int VoCtrlSupportedLimited109Setting(VOCTL_ID);
VOCTL_API int VoCtrlSupportedREC709GamutWarningForREC2020(VOCTL_ID);
VOCTL_API int VoCtrlSupportedMediaEmu(VOCTL_ID);
VOCTL_API int VoCtrlSupportedXYZFormat(VOCTL_ID);
VOCTL_API int VoCtrlSupportedSignalInfoFrame(VOCTL_ID);
VOCTL_API int VoCtrlSupportedSyncSignalEnable(VOCTL_ID);
VOCTL_API int VoCtrlSupportedBrightRegulator(VOCTL_ID);
VOCTL_API int VoCtrlSupportedCompatibilityMode(VOCTL_ID);
/* truth: the monitor has a built-in sensor; *flags gets its kind bits (0x02, 0x10, 0x20, 0x40). */
VOCTL_API int VoCtrlHasSensor(VOCTL_ID, int *flags);

/* ---- Colour modes: mode interface (index 0..count-1) ---------------------------------- */
VOCTL_API int VoCtrlGetMode(VOCTL_ID, int *mode);
VOCTL_API int VoCtrlSetMode(VOCTL_ID, int mode);
VOCTL_API int VoCtrlGetModeCount(VOCTL_ID); /* count */

/* ---- Colour modes: fine-contrast interface (modes named by code) ---------------------- */
VOCTL_API int VoCtrlGetFineContrast(VOCTL_ID, int *code);
VOCTL_API int VoCtrlSetFineContrast(VOCTL_ID, int code);
/* The i-th code; a negative status at i >= count ends the list. */
VOCTL_API int VoCtrlEnumFineContrast(VOCTL_ID, int index, int *code);
/* count: also answered on mode-interface monitors, where it equals the mode count. */
VOCTL_API int VoCtrlGetFineContrastCount(VOCTL_ID);
/* Self-correction: the code (28..30) of the calibration mode in use. */
VOCTL_API int VoCtrlGetCurrentCalibrationFC(VOCTL_ID, int *code);

/* ---- Names (raw bytes, NUL-terminated; sizes include the NUL) ------------------------- */
VOCTL_API int VoCtrlGetModeNameSize(VOCTL_ID); /* size */
VOCTL_API int VoCtrlGetModeName(VOCTL_ID, int index, char *buffer, int size);
VOCTL_API int VoCtrlSetModeName(VOCTL_ID, int index, const char *name);
VOCTL_API int VoCtrlGetFineContrastNameSize(VOCTL_ID); /* size */
VOCTL_API int VoCtrlGetFineContrastName(VOCTL_ID, int code, char *buffer, int size);
VOCTL_API int VoCtrlSetFineContrastName(VOCTL_ID, int code, const char *name);

/* ---- Flavour (of the current mode), skip table, ports, commits ------------------------ */
VOCTL_API int VoCtrlGetFlavor(VOCTL_ID, int *flavor);
VOCTL_API int VoCtrlSetFlavor(VOCTL_ID, int flavor);
VOCTL_API int VoCtrlGetSupportedInputPortCount(VOCTL_ID); /* count: rows of the skip table */
/* rows[rowCount][colCount]: rowCount = supported ports, colCount = fine-contrast count. */
VOCTL_API int VoCtrlGetModeSkipAll(VOCTL_ID, int **rows, int rowCount, int colCount);
VOCTL_API int VoCtrlSetModeSkipAll(VOCTL_ID, int *const *rows, int rowCount, int colCount);
VOCTL_API int VoCtrlGetInputPortCount(VOCTL_ID); /* count: connected input ports */
VOCTL_API int VoCtrlGetInputPorts(VOCTL_ID, int *ports, int count);
VOCTL_API int VoCtrlSave(VOCTL_ID, int kind);  /* 0 after calibration settings, 1 after mode settings */
VOCTL_API int VoCtrlReset(VOCTL_ID, int kind); /* 3: gains */

/* ---- Picture adjustments and colour facts --------------------------------------------- */
VOCTL_API int VoCtrlSetColorTemperature(VOCTL_ID, unsigned kelvin);
VOCTL_API int VoCtrlSetColorTemperatureIndex(VOCTL_ID, int code);
/* kelvin 4000..15000 or a preset code (0x10000000 native, 0x1000FFD0..0x1000FFDA, 0x1000FFFD user) */
VOCTL_API int VoCtrlGetColorTemperatureIndex(VOCTL_ID, int *code);
VOCTL_API int VoCtrlGetD65CRTColor(VOCTL_ID, double *x, double *y);
VOCTL_API int VoCtrlSetGamma(VOCTL_ID, double gamma);
VOCTL_API int VoCtrlSetGammaIndex(VOCTL_ID, int code);
VOCTL_API int VoCtrlSetHLGSystemGamma(VOCTL_ID, int index); /* 0..5 */
VOCTL_API int VoCtrlSetHLGSystemGammaEnable(VOCTL_ID, int on);
VOCTL_API int VoCtrlSetHLGSystemGammaClipping(VOCTL_ID, int on);
VOCTL_API int VoCtrlSetGamutIndex(VOCTL_ID, int code);
VOCTL_API int VoCtrlGetGamutIndex(VOCTL_ID, int *code);
VOCTL_API int VoCtrlSetClipping(VOCTL_ID, int on);
VOCTL_API int VoCtrlGetClipping(VOCTL_ID, int *on);
VOCTL_API int VoCtrlSetLimited109Setting(VOCTL_ID, int value);
VOCTL_API int VoCtrlGetBrightnessForStep(VOCTL_ID, int *step);
VOCTL_API int VoCtrlSetBrightnessForStep(VOCTL_ID, int step);
VOCTL_API int VoCtrlGetContrastForStep(VOCTL_ID, int *step);
VOCTL_API int VoCtrlSetContrastForStep(VOCTL_ID, int step);
VOCTL_API int VoCtrlGetRangeBrightnessForStep(VOCTL_ID, int *top, int *other);
VOCTL_API int VoCtrlSetBrightnessForPercentage(VOCTL_ID, double fraction);
VOCTL_API int VoCtrlGetCandelaParam(VOCTL_ID, double *high, double *low, double *third);
VOCTL_API int VoCtrlGetCandelaOSDRangeHDRCount(VOCTL_ID); /* count */
VOCTL_API int VoCtrlGetCandelaOSDRangeHDR(VOCTL_ID, double *values, int count);
VOCTL_API int VoCtrlSetCandela(VOCTL_ID, double cdm2);
VOCTL_API int VoCtrlGetCandela(VOCTL_ID, double *cdm2);
VOCTL_API int VoCtrlGetMaxCandela(VOCTL_ID, double *cdm2);
VOCTL_API int VoCtrlGetColorMatrixCount(VOCTL_ID, uint16_t *count);
VOCTL_API int VoCtrlGetColorMatrix(VOCTL_ID, int index, double matrix[9]);
VOCTL_API int VoCtrlSetColorMatrix(VOCTL_ID, int index, const double matrix[9]);
VOCTL_API int VoCtrlGetAsicMatrix32(VOCTL_ID, double matrix[9]);
VOCTL_API int VoCtrlGetGain(VOCTL_ID, int channel, int *gain); /* channel 0..2 */
VOCTL_API int VoCtrlGetRangeGain(VOCTL_ID, int *a, int *b); /* a upper, b lower limit */
VOCTL_API int VoCtrlSetLUT(VOCTL_ID, int channel, const double lut[256], int flag); /* channel 1..3 */
VOCTL_API int VoCtrlGetFrontLUTPrecision(VOCTL_ID, int *bits); /* 16 or 24 */
VOCTL_API int VoCtrlSetFrontLUT(VOCTL_ID, int precision, const double *r, const double *g, const double *b, int count);
VOCTL_API int VoCtrlGetNativeLUTBitDepth(VOCTL_ID, int *depth); /* 8 or 10 */
VOCTL_API int VoCtrlGetFrontLUTSize(VOCTL_ID, int depth);       /* size: 256 for 8, 1024 for 10 */
VOCTL_API int VoCtrlGetFrontLUT(VOCTL_ID, int depth, double *r, double *g, double *b, int size);
VOCTL_API int VoCtrlGetSelfCalLUTSize(VOCTL_ID); /* size */
VOCTL_API int VoCtrlSet6ColorsAllHue2(VOCTL_ID, const int32_t values[6]);
VOCTL_API int VoCtrlSet6ColorsAllSaturation2(VOCTL_ID, const int32_t values[6]);
VOCTL_API int VoCtrlSet6ColorsAllLightness(VOCTL_ID, const int32_t values[6]);
VOCTL_API int VoCtrlGetMediaEmuEnable(VOCTL_ID, int *a, int *b);
VOCTL_API int VoCtrlSetMediaEmuEnable(VOCTL_ID, int a, int b);
VOCTL_API int VoCtrlGetMediaEmuSelection(VOCTL_ID, int *first, int *second);
VOCTL_API int VoCtrlSetMediaEmuSelection(VOCTL_ID, int first, int second);
VOCTL_API int VoCtrlSetXYZFormat(VOCTL_ID, int format);
VOCTL_API int VoCtrlGetSystemChromaticity(VOCTL_ID, VoSystemChromaticity *chroma);
VOCTL_API int VoCtrlGetSystemChromaticityAllCount(VOCTL_ID); /* count */
VOCTL_API int VoCtrlGetSystemChromaticityAll(VOCTL_ID, VoSystemChromaticity *records, int count);

/* ---- Settings and state --------------------------------------------------------------- */
VOCTL_API int VoCtrlGetKZQPriority(VOCTL_ID, int *priority);        /* 1 uniformity, 2 brightness */
VOCTL_API int VoCtrlGetRangeExtension(VOCTL_ID, int *value);        /* 1..5 */
VOCTL_API int VoCtrlGetRangeExtensionSetting(VOCTL_ID, int *value); /* 1..3 */
VOCTL_API int VoCtrlGetKeyLockState(VOCTL_ID, int *state);          /* 0, 1, 2, 10 */
VOCTL_API int VoCtrlSetKeyLockState(VOCTL_ID, int state);
VOCTL_API int VoCtrlSetTimeoutKeyLock(VOCTL_ID, int seconds);
/* frame of at least VOCTL_SIGNAL_INFO_SIZE bytes: int32 range at byte 4, first colour code at 8,
 * transfer code at 20 (2 PQ, 3 HLG, -1 none). */
VOCTL_API int VoCtrlGetSignalInfoFrame(VOCTL_ID, void *frame, int size);
VOCTL_API int VoCtrlGetUsageTime(VOCTL_ID, int *hours);
VOCTL_API int VoCtrlGetPower(VOCTL_ID, int *on); /* 0 = off */
VOCTL_API int VoCtrlSetBrightRegulator(VOCTL_ID, int on);
VOCTL_API int VoCtrlGetHIDHandle(VOCTL_ID, void **hid); /* the built-in sensor's handle, 0 = none */
VOCTL_API int VoCtrlGetOSDDisplayFirmwareVersionsCount(VOCTL_ID); /* count of 40-byte records */
VOCTL_API int VoCtrlGetOSDDisplayFirmwareVersions(VOCTL_ID, VoFirmwareRecord *records, int count);
VOCTL_API int VoCtrlGetOSDDisplayFirmwareVersionsStringSize(int count); /* size, depends on count only */
/* Joins the records' pieces with "-" ("system-controller-dp"). */
VOCTL_API int VoCtrlGetOSDDisplayFirmwareVersionsString(const VoFirmwareRecord *records, int count, char *buffer, int size);

/* ---- Self-calibration, common --------------------------------------------------------- */
VOCTL_API int VoCtrlLockSelfCalibration(VOCTL_ID, int owner, int kind);
VOCTL_API int VoCtrlUnlockSelfCalibration(VOCTL_ID, int owner);
VOCTL_API int VoCtrlGetSelfCalibrationState(VOCTL_ID, int *running);
VOCTL_API int VoCtrlSetSelfCalibrationState(VOCTL_ID, int state); /* 1 = start */
VOCTL_API int VoCtrlSetSelfCalibrationClockTime(VOCTL_ID, const VoDateTime *now);
VOCTL_API int VoCtrlSetCalibrationAlertTime(VOCTL_ID, int hours);
VOCTL_API int VoCtrlGetCalibrationExecutionTime(VOCTL_ID, int *hours); /* selected slot; -1 = none */
VOCTL_API int VoCtrlSetCalibrationExecutionTime(VOCTL_ID, int hours);
VOCTL_API int VoCtrlGetCalibrationExecutionTimeForG5(VOCTL_ID, int code, int *hours);
VOCTL_API int VoCtrlGetSelfCalibrationResultTime(VOCTL_ID, VoDateTime *time); /* year 0xFFFF = none */
VOCTL_API int VoCtrlSetSelfCalibrationResultTime(VOCTL_ID, const VoDateTime *time);
VOCTL_API int VoCtrlGetEnableSelfCalibrationMode(VOCTL_ID, int list[VOCTL_ENABLE_LIST_SIZE], int count);
VOCTL_API int VoCtrlSetEnableSelfCalibrationMode(VOCTL_ID, const int list[VOCTL_ENABLE_LIST_SIZE], int count);

/* ---- G5-family slots ------------------------------------------------------------------ */
VOCTL_API int VoCtrlSetSelfIndex(VOCTL_ID, int code, int sub); /* code 28..30 or -1 */
VOCTL_API int VoCtrlGetSelfIndex(VOCTL_ID, int *code, int *sub /* may be null */);
VOCTL_API int VoCtrlGetSelfIndexCount(VOCTL_ID); /* count: sub-slots per code, 1 on G5 */
VOCTL_API int VoCtrlGetSelfCalibrationTargetV3(VOCTL_ID, void *record /* VOCTL_TARGET_V3_SIZE */);
VOCTL_API int VoCtrlSetSelfCalibrationTargetV3(VOCTL_ID, const void *record);
VOCTL_API int VoCtrlGetSelfCalibrationResultV4(VOCTL_ID, void *record /* VOCTL_RESULT_V4_SIZE */);
VOCTL_API int VoCtrlSetSelfCalibrationResultV4(VOCTL_ID, const void *record);
VOCTL_API int VoCtrlGetSelfCalibrationResultSetting(VOCTL_ID, void *record /* VOCTL_RESULT_SETTING_SIZE */);
VOCTL_API int VoCtrlSetSelfCalibrationResultSetting(VOCTL_ID, const void *record);
VOCTL_API int VoCtrlGetSelfCalibrationSchedule(VOCTL_ID, void *record /* VOCTL_SCHEDULE_SIZE */);
VOCTL_API int VoCtrlSetSelfCalibrationSchedule(VOCTL_ID, const void *record);
VOCTL_API int VoCtrlGetSelfCorrectionTarget(VOCTL_ID, void *record /* VOCTL_SELF_CORRECTION_SIZE */);
VOCTL_API int VoCtrlSetSelfCorrectionTarget(VOCTL_ID, const void *record);
VOCTL_API int VoCtrlGetSelfCorrectionResult(VOCTL_ID, void *record /* VOCTL_SELF_CORRECTION_SIZE */);

/* ---- Target slots --------------------------------------------------------------------- */
VOCTL_API int VoCtrlSetSelfTargetIndex(VOCTL_ID, int index); /* -1 = the standard slot */
VOCTL_API int VoCtrlGetSelfTargetIndex(VOCTL_ID, int *index);
VOCTL_API int VoCtrlGetSelfTargetCount(VOCTL_ID); /* count: 0 on the G5 family */
VOCTL_API int VoCtrlSetSelfTargetPairing(VOCTL_ID, const int *pairing, int count);
VOCTL_API int VoCtrlGetSelfTargetEnable(VOCTL_ID, uint16_t *mask);
VOCTL_API int VoCtrlSetSelfTargetEnable(VOCTL_ID, uint16_t mask);
VOCTL_API int VoCtrlGetSelfCalibrationScheduleV2(VOCTL_ID, void *record /* VOCTL_SCHEDULE_V2_SIZE */);
VOCTL_API int VoCtrlSetSelfCalibrationScheduleV2(VOCTL_ID, const void *record);

/* ---- V5 objects: every handle is a copy of the selected slot's object ----------------- */
VOCTL_API VoHandle VoCtrlCreateSelfCalTargetV5(VOCTL_ID);
VOCTL_API VoHandle VoCtrlGetCurrentSelfCalTargetV5(VOCTL_ID);
VOCTL_API VoHandle VoCtrlGetCurrentSelfCalTargetV5Category0(VOCTL_ID);
VOCTL_API int VoCtrlSetCurrentSelfCalTargetV5(VOCTL_ID, VoHandle target);
VOCTL_API int VoCtrlReleaseSelfCalTargetV5(VoHandle target);
VOCTL_API VoHandle VoCtrlCreateSelfCalResultV5(VOCTL_ID);
VOCTL_API VoHandle VoCtrlGetCurrentSelfCalResultV5(VOCTL_ID);
VOCTL_API int VoCtrlSetCurrentSelfCalResultV5(VOCTL_ID, VoHandle result);
VOCTL_API int VoCtrlReleaseSelfCalResultV5(VoHandle result);
VOCTL_API VoHandle VoCtrlGetCurrentSelfCalResultSettingV5(VOCTL_ID);
VOCTL_API int VoCtrlSetCurrentSelfCalResultSettingV5(VOCTL_ID, VoHandle setting);
VOCTL_API int VoCtrlReleaseSelfCalResultSettingV5(VoHandle setting);

/* Target accessors. */
VOCTL_API int VoCtrlSelfCalTargetV5GetIDInt16(VoHandle h, uint16_t *id);
VOCTL_API int VoCtrlSelfCalTargetV5SetIDInt16(VoHandle h, uint16_t id);
VOCTL_API int VoCtrlSelfCalTargetV5GetLuminance(VoHandle h, double *cdm2);
VOCTL_API int VoCtrlSelfCalTargetV5SetLuminance(VoHandle h, double cdm2);
VOCTL_API int VoCtrlSelfCalTargetV5SetBlackLuminance(VoHandle h, double cdm2);
VOCTL_API int VoCtrlSelfCalTargetV5GetWhite(VoHandle h, colour *white);
VOCTL_API int VoCtrlSelfCalTargetV5SetWhite(VoHandle h, const colour *white);
VOCTL_API int VoCtrlSelfCalTargetV5GetColorTemperature(VoHandle h, int *kelvin);
VOCTL_API int VoCtrlSelfCalTargetV5SetColorTemperature(VoHandle h, int kelvin);
VOCTL_API int VoCtrlSelfCalTargetV5SetColorGamut(VoHandle h, int code); /* 1 or 255 */
VOCTL_API int VoCtrlSelfCalTargetV5SetRed(VoHandle h, const colour *red);
VOCTL_API int VoCtrlSelfCalTargetV5SetGreen(VoHandle h, const colour *green);
VOCTL_API int VoCtrlSelfCalTargetV5SetBlue(VoHandle h, const colour *blue);
VOCTL_API int VoCtrlSelfCalTargetV5SetGamutClipping(VoHandle h, int on);
VOCTL_API int VoCtrlSelfCalTargetV5SetGammaValue(VoHandle h, double gamma);
VOCTL_API int VoCtrlSelfCalTargetV5SetGammaIndex(VoHandle h, int code);
VOCTL_API int VoCtrlSelfCalTargetV5SetLUTValue(VoHandle h, const double *values, int count);
VOCTL_API int VoCtrlSelfCalTargetV5GetLUTValue(VoHandle h, double *values, int size);
VOCTL_API int VoCtrlSelfCalTargetV5SetHLGSystemGamma(VoHandle h, int index); /* 0x80000000 = off */
VOCTL_API int VoCtrlSelfCalTargetV5SetHLGClipping(VoHandle h, int on);
VOCTL_API int VoCtrlSelfCalTargetV5SetCalPriority(VoHandle h, int priority);
VOCTL_API int VoCtrlSelfCalTargetV5GetLimited109Optimization(VoHandle h, int *value /* null = probe */);
VOCTL_API int VoCtrlSelfCalTargetV5SetLimited109Optimization(VoHandle h, int value);

/* Result accessors. */
VOCTL_API int VoCtrlSelfCalResultV5GetError(VoHandle h, int *error); /* 0 ok, -1 not executed */
VOCTL_API int VoCtrlSelfCalResultV5SetError(VoHandle h, int error);
VOCTL_API int VoCtrlSelfCalResultV5GetWhite(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetBlack(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetRed(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetGreen(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetBlue(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetLimited109White(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetLimited109Red(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetLimited109Green(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetLimited109Blue(VoHandle h, colour *c);
VOCTL_API int VoCtrlSelfCalResultV5GetHasMeasuredBlack(VoHandle h, int *has /* null = probe */);

/* Result-setting accessors. */
VOCTL_API int VoCtrlSelfCalResultSettingV5GetBrightness(VoHandle h, int *step);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetContrast(VoHandle h, int *step);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetGainMatrix(VoHandle h, double matrix[9]);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetEmulationMatrix(VoHandle h, double matrix[9]);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetHLGSystemGamma(VoHandle h, int *index); /* 0x80000000 = off */
VOCTL_API int VoCtrlSelfCalResultSettingV5GetHLGClipping(VoHandle h, int *on);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetLimited109Setting(VoHandle h, int *value /* null = probe */);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetLUT(VoHandle h, double *r, double *g, double *b, int size);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetTargetGammaValue(VoHandle h, double *gamma);
VOCTL_API int VoCtrlSelfCalResultSettingV5GetTargetGammaIndex(VoHandle h, int *code);

/* ---- Adjustment-data store ------------------------------------------------------------ */
VOCTL_API int VoCtrlFSGetCalDataSize(VOCTL_ID, unsigned *blockSize, unsigned *blockCount);
VOCTL_API int VoCtrlFSGetCalDataData(VOCTL_ID, int block, void *buffer, unsigned length); /* first length bytes */
VOCTL_API int VoCtrlFSSetCalDataData(VOCTL_ID, int block, const void *buffer, unsigned length); /* length <= block size */

#ifdef __cplusplus
}
#endif

#endif
