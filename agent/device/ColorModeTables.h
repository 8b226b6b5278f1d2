#pragma once
// What the monitor-control classes share around colour modes: the mode-skip table (one list
// per supported input port, one entry per colour mode, non-zero when the port skips the mode)
// and the profile data of a standard or sync-signal mode. A mode's profile file name is
// MakeProfileName (MonitorProfiles.h).
#include <string>
#include <vector>

namespace lx::orvane::device {

using ModeSkipTable = std::vector<std::vector<int>>;

// A table the library must not be handed.
constexpr int kVoInvalidTable = static_cast<int>(0x8000001Au);

// Empty when the monitor has no modes or ports, or the library refuses the reading.
ModeSkipTable ReadModeSkipTable(const std::string& serial, const std::string& product);
// The library's status. A table that is empty, holds an empty list or lists of different
// lengths gives 0x8000001A and reaches no library call.
int WriteModeSkipTable(const std::string& serial, const std::string& product, const ModeSkipTable& table);
// The same list for every supported input port; no port gives 0x8000001A.
int WriteModeSkipForAllPorts(const std::string& serial, const std::string& product, const std::vector<int>& skip);

// The ProfileData text the colour-profile library makes for the standard mode at the index of
// the colour-mode settings document; "" when it makes none.
std::string GetStandardModeProfileData(const std::string& serial, const std::string& product,
                                       const std::string& colorModeSettingsXml, unsigned index);
// The same for a sync-signal mode (its profile name only).
std::string GetSyncSignalModeProfileData(const std::string& serial, const std::string& product,
                                         const std::string& colorModeSettingsXml, unsigned index);

}  // namespace lx::orvane::device
