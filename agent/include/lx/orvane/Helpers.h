#pragma once
// Plain exported helpers of the agent library for its host: the monitor list, the screen
// snapshot and device-change messages.
#include <stdint.h>

#include "lx/orvane/Export.h"

extern "C" {

// ---- Monitors (over the monitor-control library) ------------------------------------------
// Searches the attached monitors, up to ten times 200 ms apart while none is found; the count.
LX_ORVANE_API unsigned InitializeMonitors();
// Searches once; the count.
LX_ORVANE_API unsigned UpdateMonitors();
// The monitor-control library's count of listed monitors.
LX_ORVANE_API int GetMonitorCount();
// Lets the listed monitors go when a search of ours listed them.
LX_ORVANE_API void ReleaseMonitors();
// Switches compatibility mode on for every attached monitor that has one and is off.
LX_ORVANE_API void EnableCompatibilityMode();

// ---- Screens (over the screen-information library) ----------------------------------------
// Reads the screens again; the updated flag rises when they differ from the snapshot.
LX_ORVANE_API void UpdateScreens();
// Frees the library's screens and raises the updated flag; the snapshot stays.
LX_ORVANE_API void ReleaseScreens();
LX_ORVANE_API bool GetScreenUpdatedFlag();
LX_ORVANE_API void ResetScreenUpdatedFlag();

// ---- Device notifications -----------------------------------------------------------------
struct DNDeviceRecord {
    uint16_t vendorId;
    uint16_t productId;
    char name[512];  // the interface name in upper case, always terminated
};

// kind 0: HID interface class, 1: USB device interface class; null for any other kind or when
// the registration fails.
LX_ORVANE_API void* DNHelperRegisterDeviceNotification(void* window, int kind);
// Non-zero on success.
LX_ORVANE_API int DNHelperUnregisterDeviceNotification(void* handle);
// 1 for an arrival (0x8000), 2 for a completed removal (0x8004), 0 otherwise. The record is
// filled for every event other than 0 whose header is a device-interface record; otherwise
// (and for a null record) it is untouched.
LX_ORVANE_API int DNHelperParseMessage(uintptr_t event, const void* header, DNDeviceRecord* record);
// Category 0, 1 or 2 of one of the maker's product ids.
LX_ORVANE_API int DNHelperGetDORVDeviceCategory(uint16_t productId);
}
