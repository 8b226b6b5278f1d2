#pragma once
// Hidden windows and per-thread message queues, device-interface notifications posted to
// windows, and the session and COM calls the host makes (no-ops here).
//
// - A window belongs to the thread that created it; its messages go into that thread's queue
//   and are dispatched by that thread's GetMessage/DispatchMessage loop.
// - A destroyed window stays a valid handle that drops every later message.
// - PostMessage may be called from any thread; SendMessage calls the procedure at once on the
//   owner thread and, from another thread, waits until the owner's loop has run it.
// - The quit marker of PostQuitMessage is not a message to any window: GetMessage gives 0 for it
//   once the queue holds no other posted message. Only a WM_QUIT sent or posted to a window
//   reaches its procedure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lx/platform/Export.h"

namespace lx::platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct WindowObject;
using HWND = WindowObject*;
using WNDPROC = LRESULT (*)(HWND, unsigned, WPARAM, LPARAM);

inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
// wParam: bits per pixel, lParam: width | height << 16 (the host ignores both).
inline constexpr unsigned WM_DISPLAYCHANGE = 0x007E;
// wParam: the event, lParam: a DEV_BROADCAST_HDR that lives until the dispatch returns.
inline constexpr unsigned WM_DEVICECHANGE = 0x0219;

struct MSG {
    HWND hwnd = nullptr;
    unsigned message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Keeps what lParam points at alive while the message is handled.
    std::shared_ptr<void> payload;
};

// False when the name is empty, the procedure null or the class known already.
LXPLATFORM_API bool RegisterClass(const std::string& className, WNDPROC procedure);
LXPLATFORM_API bool IsClassRegistered(const std::string& className);
// A new window owned by the calling thread; null when the class is unknown.
LXPLATFORM_API HWND CreateWindow(const std::string& className, const std::string& title);
// True while the window lives.
LXPLATFORM_API bool IsWindow(HWND window);
LXPLATFORM_API std::string GetWindowTitle(HWND window);
// On the owner thread: marks the window dead and calls its procedure with WM_DESTROY. False for a
// dead or null window or from another thread.
LXPLATFORM_API bool DestroyWindow(HWND window);

// Queues the message for the window's thread. False for a dead or null window.
LXPLATFORM_API bool PostMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam,
                                std::shared_ptr<void> payload = {});
// The procedure's result; 0 for a dead window.
LXPLATFORM_API LRESULT SendMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);
// Sets the quit marker of the calling thread's queue.
LXPLATFORM_API void PostQuitMessage(int exitCode);
// Waits for the next posted message of the calling thread (sent messages are handled inside).
// 0 for the quit marker, with the exit code in wParam; 1 otherwise.
LXPLATFORM_API int GetMessage(MSG* message);
LXPLATFORM_API void TranslateMessage(const MSG* message);
// Calls the window's procedure; 0 when the window is dead.
LXPLATFORM_API LRESULT DispatchMessage(const MSG* message);
// WM_CLOSE destroys the window; every other message gives 0.
LXPLATFORM_API LRESULT DefWindowProc(HWND window, unsigned message, WPARAM wParam, LPARAM lParam);

// Posts WM_DISPLAYCHANGE to every live window; the number of windows reached.
LXPLATFORM_API int BroadcastDisplayChange();

// ---- Device-interface notifications ------------------------------------------------------

struct GUID {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::equal(a.data4, a.data4 + 8, b.data4);
}

inline constexpr std::uint32_t DBT_DEVTYP_VOLUME = 2;
inline constexpr std::uint32_t DBT_DEVTYP_PORT = 3;
inline constexpr std::uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;
inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

struct DEV_BROADCAST_HDR {
    std::uint32_t dbch_size;
    std::uint32_t dbch_devicetype;
    std::uint32_t dbch_reserved;
};

// The name starts at byte 28 and runs to dbcc_size (NUL included).
struct DEV_BROADCAST_DEVICEINTERFACE_A {
    std::uint32_t dbcc_size;
    std::uint32_t dbcc_devicetype;
    std::uint32_t dbcc_reserved;
    GUID dbcc_classguid;
    char dbcc_name[1];
};
static_assert(sizeof(DEV_BROADCAST_HDR) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == 28);

inline constexpr GUID GUID_DEVINTERFACE_USB_DEVICE{
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
inline constexpr GUID GUID_DEVINTERFACE_HID{
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
LXPLATFORM_API void HidD_GetHidGuid(GUID* guid);

// Registers the window for arrivals and removals of devices of the filter's interface class.
// Null for a dead window or a filter that is not a device-interface filter.
LXPLATFORM_API void* RegisterDeviceNotification(HWND window, const DEV_BROADCAST_DEVICEINTERFACE_A* filter,
                                                unsigned flags);
// Non-zero once for each live registration.
LXPLATFORM_API int UnregisterDeviceNotification(void* handle);
// Posts WM_DEVICECHANGE with a device-interface record of this class and name to every live
// window registered for the class; the number of windows reached.
LXPLATFORM_API int BroadcastDeviceInterfaceChange(WPARAM event, const GUID& interfaceClass, const std::string& name);
// The record that BroadcastDeviceInterfaceChange posts, in the layout above.
LXPLATFORM_API std::shared_ptr<DEV_BROADCAST_DEVICEINTERFACE_A> MakeDeviceInterfaceRecord(const GUID& interfaceClass,
                                                                                          const std::string& name);

// ---- Session notifications and COM: nothing to do on this system -------------------------
inline constexpr unsigned NOTIFY_FOR_THIS_SESSION = 0;
LXPLATFORM_API bool WTSRegisterSessionNotification(HWND window, unsigned flags);
LXPLATFORM_API bool WTSUnRegisterSessionNotification(HWND window);
LXPLATFORM_API long CoInitializeEx(void* reserved, unsigned model);
LXPLATFORM_API void CoUninitialize();

}  // namespace lx::platform
