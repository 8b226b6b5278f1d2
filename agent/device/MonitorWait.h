#pragma once
// The pauses monitor control makes: after a switch of colour mode or flavour a monitor needs
// 500 ms before it takes the next call, and a profile set on a screen is checked a second later.
// Every such pause goes through MonitorWait, so tests put one recorder in its place.
#include <chrono>
#include <functional>

namespace lx::orvane::device {

inline constexpr std::chrono::milliseconds kModeSwitchWait{500};

// Sleeps for `duration`, or calls the installed replacement with it instead.
void MonitorWait(std::chrono::milliseconds duration);

// MonitorWait(kModeSwitchWait).
void WaitAfterModeSwitch();

using MonitorWaitFunction = std::function<void(std::chrono::milliseconds)>;

// Installs a replacement (an empty function restores the real pause); gives back the one before.
MonitorWaitFunction SetMonitorWait(MonitorWaitFunction wait);

}  // namespace lx::orvane::device
