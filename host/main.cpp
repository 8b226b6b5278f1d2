// LXOrvane: the agent process. SIGTERM or SIGINT stop it (exit code 0), SIGUSR1 is a display
// change, SIGUSR2 the arrival of one of the maker's monitors on USB; the kernel's uevents and the
// X display's RandR changes bring the system's own.
#include <csignal>

#include "HostProgram.h"
#include "lx/platform/Signals.h"

namespace {

// Constructed before main; its construction starts no thread.
lx::orvane::Application application;

}  // namespace

int main() {
    // Before any thread starts, so that every thread inherits the mask.
    lx::platform::BlockHostSignals();
    // A write past a file-size limit fails (EFBIG) and takes the failure path every write has,
    // instead of ending the process in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    lx::host::HostTiming timing;
    timing.watchSignals = true;
    timing.watchSystem = true;
    timing.system = lx::platform::SystemEventOptionsFromEnvironment();
    return lx::host::HostMain(application, timing);
}
