#pragma once
// The ICC profiles the agent keeps for a monitor in the profile folder (ProfileDirectory): one
// file per available colour mode with a profile policy, a copy of the current mode's profile
// under the current-colour-mode name, applied to the monitor's screens; the monitor's other
// files of the agent's naming are removed. Sync-signal modes take their profile data from the
// monitor's current state (SyncSignalColors.h).
#include <string>
#include <string_view>
#include <vector>

#include "lx/CalibrationModeResult.h"
#include "lx/ColorModeSettings.h"
#include "lx/ProfileData.h"

namespace lx::orvane::device {

class MonitorControl;

// ---- Profile names and paths ----
// The profile file name of the colour mode, as the colour-profile library names it:
// "<product>(<serial>)_LX_<name>.icc"; "" when the library gives none. Every name of the agent's
// profiles, and the prefix pruning looks for, comes from here.
std::string MakeProfileName(const std::string& serial, const std::string& product, const std::string& name);
// The absolute POSIX path of a file name in the profile folder; the folder is made first with
// its missing parents. "" for an empty name, a name holding '/', '\\' or a control character
// (C0, NUL included, or DEL), a name that is not well-formed UTF-8 or holds U+FFFE, U+FFFF or a
// bidirectional control (U+202A to U+202E, U+2066 to U+2069), or an empty ProfileDirectory.
// Throws Poco::FileException when the folder cannot be made.
std::string ProfileFilePath(const std::string& fileName);
// The path of a colour mode's profile, from the mode's file name (MakeProfileName): every place
// where a mode's name becomes a path takes it from here. ProfileFilePath's path, or "" also when
// the file name is the monitor's current-colour-mode name (letters A to Z in any case): that
// name belongs to the copy of the mode in use, never to one mode, so such a mode has no file.
std::string ModeProfilePath(const std::string& serial, const std::string& product, const std::string& fileName);
// True for a file name of the agent's profile naming: "<product>(<serial>)_LX_<name>.icc".
bool IsProfileFileName(std::string_view name);
// Two profile paths name one file when they are equal after lower-casing the letters A to Z (the
// profile check and the apply's unwritten test; the prune compares as the file system does).
bool SameProfilePath(const std::string& a, const std::string& b);

// ---- Creation and application ----
// Creates the profiles of every available colour mode with a profile policy, applies the
// current mode's profile (unless its write just failed) and removes the monitor's files that
// belong to no mode; the profile the screen shows afterwards is never removed, nor is the
// earlier profile of a mode whose write failed. A mode whose name cannot be a profile of its
// own (ModeProfilePath) is logged once ("Failed to create profile. <name>", the name on one
// line) and makes no file. A failed
// VoCtrlGetMode or VoCtrlGetFlavor (for a sync-signal mode) ends the run with its
// VoErrorException; a profile folder that cannot be made ends it with Poco::FileException. The
// key-lock time-out is 120 during the run on monitors that can enable the sync signal, 0 after.
void CreateMonitorProfiles(const std::string& serial, const std::string& product,
                           const lx::ColorModeSettings& settings, const lx::CalibrationModeResult& results);
// Writes the mode's profile (CAL for "Calibration", STD otherwise); true when it was written.
// Something other than a regular file at the path (a link, a FIFO) is refused: false, logged as
// a failed profile. The profile is written whole or not at all (the old file then stays).
bool CreateProfileFile(MonitorControl& control, const lx::ColorModeSettingsObject& mode, const lx::ProfileData& data,
                       const std::string& path);
// The profile data of the mode: the stored one, or for a sync-signal mode one read from the
// monitor. Throws std::out_of_range "Not found ProfileData at specified mode." or
// std::runtime_error "Failed to get profile data from monitor.".
lx::ProfileData GetModeProfileData(MonitorControl& control, unsigned index, const lx::CalibrationModeResult& results);
// 0 applied, 2 no profile file for the current mode (also for a name that cannot be a profile
// of its own, or a link in the file's place), 1 failure. Also refreshes the current-colour-mode copy. A path in
// `unwritten` (a profile whose write just failed: what stands there is not what was asked for)
// is neither applied nor copied: 1.
int ApplyMonitorProfile(const std::string& serial, const std::string& product,
                        const std::vector<std::string>& unwritten = {});
// Applies, waits 1000 ms (MonitorWait) and applies once more when the first screen shows another
// profile; 0 when the last apply succeeded, else 1.
int ApplyAndVerifyProfile(const std::string& serial, const std::string& product, const std::string& path);
// Removes the files of the profile folder whose name starts with "<product>(<serial>)_LX_" (the
// monitor's MakeProfileName of an empty mode name, without ".icc") unless the entry is a
// keep-list path as written or the same file as one (same device and inode). A serial or
// product holding a NUL removes nothing.
void RemoveStaleProfiles(const std::string& serial, const std::string& product, const std::vector<std::string>& keep);
// The profile set for the monitor's first screen; "" when none can be read.
std::string ReadCurrentMonitorProfile(const std::string& serial, const std::string& product);
// The monitor's current-colour-mode file name; "" on failure.
std::string CurrentColorModeProfileName(const std::string& serial, const std::string& product);

// Sets the key-lock time-out to 120 when the monitor can enable the sync signal, back to 0 when
// the scope ends.
class KeyLockTimeoutGuard {
public:
    KeyLockTimeoutGuard(const std::string& serial, const std::string& product);
    ~KeyLockTimeoutGuard();
    KeyLockTimeoutGuard(const KeyLockTimeoutGuard&) = delete;
    KeyLockTimeoutGuard& operator=(const KeyLockTimeoutGuard&) = delete;

private:
    std::string serial_;
    std::string product_;
    bool set_ = false;
};

}  // namespace lx::orvane::device
