#pragma once
// The pauses monitor control makes: after a switch of colour mode or flavour a monitor needs
// 500 ms before it takes the next call, and a profile set on a screen is checked a second later.
// Every such pause goes through MonitorWait, so tests put one recorder in its place.
//
// A pause that only lets time pass ends at once when the agent's exit request is raised, so a
// stop is not held up by the profile pass over the monitors. A pause that the monitor's next
// call needs (after a mode switch, before a post-process's first call) always runs out: a stop
// waits for the command in progress and never cuts it short.
#include <chrono>
#include <functional>

namespace lx::orvane::device {

inline constexpr std::chrono::milliseconds kModeSwitchWait{500};

enum class PauseKind {
    EndsAtExit,  // ends early when the exit request is raised
    RunsOut,     // always the whole duration
};

// Sleeps for `duration` (see PauseKind), or calls the installed replacement with it instead.
void MonitorWait(std::chrono::milliseconds duration, PauseKind kind = PauseKind::EndsAtExit);

// MonitorWait(kModeSwitchWait, PauseKind::RunsOut).
void WaitAfterModeSwitch();

using MonitorWaitFunction = std::function<void(std::chrono::milliseconds)>;

// Installs a replacement (an empty function restores the real pause); gives back the one before.
MonitorWaitFunction SetMonitorWait(MonitorWaitFunction wait);

}  // namespace lx::orvane::device
