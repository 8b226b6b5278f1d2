#pragma once
// The pause a monitor needs after a switch of colour mode or flavour before it takes the next
// call. Tests put a recorder in its place.
#include <functional>

namespace lx::orvane::device {

// 500 ms, or what the installed replacement does.
void WaitAfterModeSwitch();

// Installs a replacement (an empty function restores the real pause); gives back the one before.
std::function<void()> SetModeSwitchWait(std::function<void()> wait);

}  // namespace lx::orvane::device
