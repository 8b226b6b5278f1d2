#pragma once
// The host program: single instance, hidden window, agent loop on its worker thread, display and
// device changes forwarded to the agent library, orderly stop when the window is destroyed.
#include <cstdint>
#include <string>

#include "lx/orvane/Application.h"
#include "lx/platform/SystemEvents.h"
#include "lx/platform/Window.h"

namespace lx::host {

struct HostTiming {
    // A display change updates the screens only after a quiet spell longer than this.
    unsigned displayQuietMs = 200;
    // ... and this long after the change.
    unsigned displayDelayMs = 1500;
    // A device arrival or removal re-searches the monitors this long after the message.
    unsigned deviceDelayMs = 500;
    // Take SIGTERM, SIGINT, SIGUSR1 and SIGUSR2 (blocked by the caller) on a watcher thread.
    bool watchSignals = false;
    // On the same thread, hear the system's own device and display changes from the sources
    // these options name (kernel uevents, an X display's RandR changes).
    bool watchSystem = false;
    lx::platform::SystemEventOptions system;
};

// The program: 0 after an orderly stop, -1 when another instance runs or the window cannot be
// made. The window is reachable through HostWindow() while the message loop runs. With
// watchSignals, the log says once which sources the host listens to.
int HostMain(lx::orvane::Application& application, const HostTiming& timing);

lx::platform::LRESULT HostWindowProc(lx::platform::HWND window, unsigned message, lx::platform::WPARAM wParam,
                                     lx::platform::LPARAM lParam);

void DisplayChangeThread(std::uint32_t elapsed);

// The running executable's folder, "" when it cannot be told.
std::string GetModuleDirectory();

// The hidden window of the running HostMain (null before the window exists).
lx::platform::HWND HostWindow();

// The device name of a simulated arrival of one of the maker's USB devices (SIGUSR2).
std::string MakerDeviceName(std::uint16_t vendorId, std::uint16_t productId);

}  // namespace lx::host
