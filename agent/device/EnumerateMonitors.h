#pragma once
// The list of monitors that the maker's monitor-control library reports.
#include <string>
#include <utility>
#include <vector>

namespace lx::orvane {

// (serial, product) of one monitor.
using MonitorIdentity = std::pair<std::string, std::string>;

// The (serial, product) pairs of all monitors the library lists. With rescan the library looks
// for connected monitors again first. An index whose identity cannot be read is left out; the
// library's informational status still gives a valid identity and counts as a success.
std::vector<MonitorIdentity> EnumerateMonitors(bool rescan);

}  // namespace lx::orvane
