/* libpobra: facts about the PC this process runs on, as a flat C interface.
 *
 * Text results are NUL-terminated narrow strings (UTF-8 bytes as the system gives them) that the
 * library keeps. They are never null; a value that cannot be found is "". A text stays valid until
 * the next call of the same function (or of the function that shares its storage, see below).
 *
 * Snapshots (installed applications, application windows, printers, processes, USB devices) are
 * heap objects the caller owns until PobraReleaseSnapshot; their entries and entry texts are valid
 * while the snapshot lives. Display-adapter records belong to the library and stay valid until it
 * is unloaded.
 *
 * The library takes no locks: do not call it from two threads at once. Entries of different
 * snapshots may be read and released on different threads.
 */
#ifndef POBRA_H
#define POBRA_H

#include <stdint.h>

#define POBRA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by PobraGetMemoryInformation. KB values saturate at 0xFFFFFFFF. */
typedef struct PobraMemoryInformation {
    uint32_t totalKB;     /* total physical memory */
    uint32_t availableKB; /* memory available to new work without swapping (MemAvailable) */
    double usedRatio;     /* (total - available) / total, 0.0 when total is 0 */
} PobraMemoryInformation;

/* A display adapter record owned by the library. */
typedef struct PobraVGAEntry PobraVGAEntry;

/* Library */
POBRA_API unsigned int PobraVersion(void);   /* 0x01080103 */
POBRA_API int PobraGetOSKind(void);          /* 1 */
POBRA_API void PobraReleaseSnapshot(void* snapshot); /* null is ignored */

/* Operating system, processor and PC */
POBRA_API const char* PobraGetOSName(void);          /* os-release PRETTY_NAME */
POBRA_API const char* PobraGetOSNameShort(void);     /* "NAME VERSION_ID" */
POBRA_API const char* PobraGetOSEdition(void);       /* os-release VARIANT */
POBRA_API const char* PobraGetOSSPVersion(void);     /* always "" */
POBRA_API const char* PobraGetOSReleaseID(void);     /* os-release VERSION_ID */
POBRA_API const char* PobraGetKernelVersion(void);   /* uname -r */
POBRA_API const char* PobraGetBuildNumber(void);     /* uname -v */
POBRA_API const char* PobraGetCPUArchitectureName(void); /* "x64", "x86", "arm", ... */
POBRA_API const char* PobraGetCPUName(void);
POBRA_API const char* PobraGetPCModelName(void);
POBRA_API const char* PobraGetPCVendorName(void);
POBRA_API const char* PobraGetPCSerialNumber(void);  /* readable by root only */
POBRA_API const char* PobraGetUserName(void);
POBRA_API const char* PobraGetPCName(void);
POBRA_API const char* PobraGetDomainName(void);
POBRA_API const char* PobraGetTimezoneName(void);
POBRA_API int PobraGetOSArchitecture(void);          /* 64, 32 or 0 */
/* Standard-time offset from UTC in minutes, folded into -720..720 (so UTC+13 reads -660). The
 * standard offset is the one the system's time-zone data defines as standard for the zone, not
 * the one in force: for Europe/Dublin that data calls summer time (UTC+1) standard and winter time
 * a negative saving, so the answer is +60 in winter as in summer. */
POBRA_API int PobraGetTimezoneOffset(void);
POBRA_API uint64_t PobraGetMemorySize(void);         /* total physical memory in KB, 0 on failure */
POBRA_API int PobraGetMemoryInformation(PobraMemoryInformation* info); /* 1 filled, 0 failed */

/* Locale. The Locale/SystemLocale functions of one kind share their storage: a call to one
 * overwrites the text the other returned. */
POBRA_API const char* PobraGetLocaleName(void);
POBRA_API const char* PobraGetLocaleLanguage(void);
POBRA_API const char* PobraGetLocaleCountry(void);
POBRA_API const char* PobraGetLocaleDecimalSeparator(void);
POBRA_API const char* PobraGetLocaleThousandSeparator(void);
POBRA_API const char* PobraGetSystemLocaleName(void);
POBRA_API const char* PobraGetSystemLocaleLanguage(void);
POBRA_API const char* PobraGetSystemLocaleDecimalSeparator(void);
POBRA_API const char* PobraGetSystemLocaleThousandSeparator(void);
/* Index 0 rebuilds the list of preferred UI languages; other indexes read the last list. */
POBRA_API const char* PobraEnumLocaleLanguage(unsigned int index);

/* Network: flags bit 0 IPv4, bit 1 IPv6; index 0 rebuilds the list with these flags. */
POBRA_API const char* PobraEnumIPAddress(int flags, unsigned int index);

/* Display adapters. A screen id names the screen's connector, e.g. "card0-DP-1" or the sysfs
 * path "/sys/class/drm/card0-DP-1". */
POBRA_API PobraVGAEntry* PobraEnumVGA(unsigned int index);
POBRA_API PobraVGAEntry* PobraGetVGAOfScreen(const char* screenId);

/* Enumerators: null for a null snapshot, a snapshot of another kind, or an index past the end. */
POBRA_API void* PobraEnumInstalledApplication(void* snapshot, unsigned int index);
POBRA_API void* PobraEnumApplicationWindow(void* snapshot, unsigned int index);
POBRA_API void* PobraEnumPrinter(void* snapshot, unsigned int index);
POBRA_API void* PobraEnumRunningProcess(void* snapshot, unsigned int index);
POBRA_API void* PobraEnumUSBDevice(void* snapshot, unsigned int index);
POBRA_API void* PobraEnumLoadedKEXT(void* snapshot, unsigned int index);

/* Snapshot creators */
POBRA_API void* PobraCreateInstalledApplicationSnapshot(void);  /* null: no package database */
POBRA_API void* PobraCreateCurrentApplicationWindowSnapshot(void); /* empty without a display */
POBRA_API void* PobraCreatePrinterSnapshot(void);               /* empty without a scheduler */
POBRA_API void* PobraCreateRunningProcessSnapshot(void);
POBRA_API void* PobraCreateRunningProcessSnapshotSimplified(void);
POBRA_API void* PobraCreateUSBDeviceSnapshot(void);             /* null: no USB host */
POBRA_API void* PobraCreateLoadedKEXTSnapshot(void);            /* always null */

/* 1 when a process of exactly this name runs; flags bit 0 compares executable base names. */
POBRA_API int PobraIsProcessRunning(const char* name, int flags);

/* Entry getters. The entry must be of the getter's kind; a null entry gives "", -1 or 0. */
POBRA_API const char* PobraGetApplicationName(const void* entry);
POBRA_API const char* PobraGetApplicationVersion(const void* entry);
POBRA_API const char* PobraGetApplicationWindowTitle(const void* entry);
POBRA_API const char* PobraGetApplicationWindowProcessName(const void* entry);
POBRA_API const char* PobraGetApplicationWindowLocalizedName(const void* entry);
POBRA_API int PobraIsActiveApplicationWindow(const void* entry);
POBRA_API const char* PobraGetApplicationWindowClassName(const void* entry);
POBRA_API const char* PobraGetPrinterName(const void* entry);
POBRA_API const char* PobraGetPrinterDriverName(const void* entry);
POBRA_API const char* PobraGetPrinterDriverVersion(const void* entry);
POBRA_API int PobraGetPrinterDefault(const void* entry);
POBRA_API const char* PobraGetProcessName(const void* entry);
POBRA_API int PobraGetProcessPID(const void* entry);
POBRA_API const char* PobraGetProcessCommand(const void* entry);
POBRA_API const char* PobraGetUSBDeviceName(const void* entry);
POBRA_API int PobraGetUSBDeviceVendorID(const void* entry);
POBRA_API int PobraGetUSBDeviceProductID(const void* entry);
POBRA_API int PobraGetUSBDeviceBcdDevice(const void* entry);
POBRA_API const char* PobraGetVGAName(const void* entry);
POBRA_API const char* PobraGetVGAVendor(const void* entry);
POBRA_API const char* PobraGetVGADriverName(const void* entry);
POBRA_API const char* PobraGetVGADriverVersion(const void* entry);
POBRA_API uint64_t PobraGetVGAVRAMSize(const void* entry); /* KB */
POBRA_API const char* PobraGetVGADeviceLocationID(const void* entry);
POBRA_API const char* PobraGetKEXTName(const void* entry);
POBRA_API const char* PobraGetKEXTVersion(const void* entry);

#ifdef __cplusplus
}
#endif

#endif /* POBRA_H */
