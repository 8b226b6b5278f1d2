/*
 * Builds event-source options from the environment and opens the listeners they ask for, logging
 * and skipping any that cannot open.
 */
#include "lx/platform/SystemEvents.h"

#include <charconv>

#include "lx/platform/Environment.h"

namespace lx::platform {

SystemEventOptions SystemEventOptionsFromEnvironment() {
    SystemEventOptions options;
    options.display = GetEnvOr("DISPLAY", "");
    const std::string group = GetEnvOr("LX_UEVENT_GROUP", "1");
    unsigned value = 1;
    const auto [end, error] = std::from_chars(group.data(), group.data() + group.size(), value);
    // A group that is not a whole decimal number of at most 32 leaves the default untouched; "7x"
    // and "40" are both ignored.
    if (error == std::errc() && end == group.data() + group.size() && value <= 32) options.uevent.group = value;
    return options;
}

std::vector<std::unique_ptr<EventSource>> OpenSystemEventSources(const SystemEventOptions& options, const LogLine& log) {
    std::vector<std::unique_ptr<EventSource>> sources;
    std::string why;
    if (options.uevents) {
        if (auto uevents = UeventListener::Open(options.uevent, log, &why)) sources.push_back(std::move(uevents));
        else if (log) log("Kernel uevents are not heard: " + why + ".");
    }
    // An empty DISPLAY means no X server, so no RandR listener is tried.
    if (!options.display.empty()) {
        if (auto randr = RandrListener::Open(options.display, log, &why)) sources.push_back(std::move(randr));
        else if (log) log("RandR changes are not heard: " + why + ".");
    }
    return sources;
}

}  // namespace lx::platform
