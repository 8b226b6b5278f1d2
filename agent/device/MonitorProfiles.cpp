// The per-monitor profiles: names and paths, creation, application and pruning.
#include "device/MonitorProfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <Poco/Exception.h>

#include "base/AgentSettings.h"
#include "base/DataFolder.h"
#include "base/LogLine.h"
#include "device/CalibrationTargets.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/MonitorWait.h"
#include "device/SyncSignalColors.h"
#include "device/VoErrorException.h"
#include "lx/XML.h"
#include "lx/orvane/Logger.h"
#include "lx/platform/Folders.h"
#include "lx/profile/Profile.h"
#include "voctl.h"

namespace lx::orvane::device {

namespace {

constexpr std::chrono::milliseconds kProfileSettleWait{1000};
const char* const kSyncSignal = "SyncSignal";
constexpr std::string_view kProfileExtension = ".icc";

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A regular file of its own stands at the path: a link does not count, whatever it names.
bool IsOwnRegularFile(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Something other than a regular file stands at the path (a link, a FIFO, a device, a folder):
// the agent writes no profile there.
bool OccupiedByNonRegular(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

void LogFailedProfile(const std::string& pathOrName) {
    GetLogStream().warning() << "<Profile> " << "Failed to create profile. <" << OneLineText(pathOrName) << ">"
                             << std::endl;
}

bool Listed(const std::vector<std::string>& paths, const std::string& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return SameProfilePath(p, path); });
}

// The prune's keep test: the folder entry at `path` is a keep-list path as written, or the same
// file as one (same device and inode). So a folder that folds case keeps the file a kept name
// finds under another spelling, and a folder that does not loses the stale spelling.
bool KeptFile(const std::vector<std::string>& keep, const std::string& path) {
    struct stat entry{};
    const bool known = ::lstat(path.c_str(), &entry) == 0;
    return std::any_of(keep.begin(), keep.end(), [&](const std::string& k) {
        if (k == path) return true;
        struct stat kept{};
        return known && ::stat(k.c_str(), &kept) == 0 && kept.st_dev == entry.st_dev && kept.st_ino == entry.st_ino;
    });
}

// The file's ICC header gives its own length (the first four bytes, big-endian) and the file is
// that long, as every whole profile is and a rewrite cut short need not be.
bool HeaderGivesItsLength(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    unsigned char size[4] = {};
    const bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, size, sizeof size, 0) == 4 &&
                       (uint32_t{size[0]} << 24 | uint32_t{size[1]} << 16 | uint32_t{size[2]} << 8 | size[3]) ==
                           static_cast<uint64_t>(st.st_size);
    ::close(fd);
    return whole;
}

// The folder takes no new file from this process (read-only, not writable for it, immutable):
// the profile writer then rewrites a file there in place instead of replacing it.
bool FolderTakesNoNewFile(const std::string& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// After a failed write at the path: a regular file of its own stands there (a link does not
// count), and it is the earlier profile, untouched by a replacement that failed, or, where the
// write was in place, still whole.
bool EarlierProfileStands(const std::string& path) {
    if (!IsOwnRegularFile(path)) return false;
    return !FolderTakesNoNewFile(std::filesystem::path(path).parent_path().string()) || HeaderGivesItsLength(path);
}

bool IsFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The profile folder as an absolute path without a trailing '/'; "" when the setting is empty.
std::string ProfileFolder() {
    const std::string setting = GetAgentSettings().ProfileDirectory.value;
    if (setting.empty()) return "";
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(setting, error);
    if (error) folder = setting;
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// folder + "/" + name: the one way a profile path is put together.
std::string JoinFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

// A name of the profile folder's own: no separator, no control character (C0 or DEL), and
// well-formed UTF-8 without U+FFFE, U+FFFF or a bidirectional control. Mode names come from the
// server: they must not break a file listing or a log line, nor show as another name.
bool SafeFileName(const std::string& name) {
    return !name.empty() &&
           std::none_of(name.begin(), name.end(),
                        [](char c) {
                            const auto byte = static_cast<unsigned char>(c);
                            return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
                        }) &&
           lx::HoldsNoMisleadingCharacter(name);
}

// What every profile file name of the monitor starts with: its name for an empty mode name
// without the extension ("<product>(<serial>)_LX_"). "" when the library names no such file, or
// when the serial or product holds a NUL (no file name holds one, and the library's name would
// stop at it: another monitor's).
std::string ProfileNamePrefix(const std::string& serial, const std::string& product) {
    if (serial.find('\0') != std::string::npos || product.find('\0') != std::string::npos) return "";
    const std::string name = MakeProfileName(serial, product, "");
    if (!name.ends_with(kProfileExtension)) return "";
    return name.substr(0, name.size() - kProfileExtension.size());
}

// What stands between a profile name's serial and its mode name (")_LX_"), read off the name of
// a monitor with an empty product and serial.
const std::string& ProfileNameMark() {
    static const std::string mark = [] {
        const std::string prefix = ProfileNamePrefix("", "");
        return prefix.empty() ? prefix : prefix.substr(1);
    }();
    return mark;
}

// Makes the folder with its missing parents, one level at a time.
void MakeFolder(const std::string& folder) {
    if (IsFolder(folder)) return;
    // Each '/' after the first character ends one level of the path.
    for (std::string::size_type slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (!IsFolder(level)) lx::platform::CreateFolder(level);
        if (slash == std::string::npos) break;
    }
    if (!IsFolder(folder)) throw Poco::FileException("Failed to create the profile folder", folder);
}

// The mode's path in the keep list when its profile was written, in the unwritten list when the
// write failed; then it is kept as well when the earlier profile still stands there, so a run
// that cannot write (a full folder) does not cost the profiles it could not replace. A name that
// cannot be a profile of the mode's own is logged and makes nothing.
void CreateModeProfile(MonitorControl& control, const lx::ColorModeSettingsObject& mode, unsigned index,
                       const std::string& fileName, const lx::CalibrationModeResult& results,
                       std::vector<std::string>& keep, std::vector<std::string>& unwritten) {
    const std::string path = ModeProfilePath(control.getSerial(), control.getProduct(), fileName);
    if (path.empty()) {
        LogFailedProfile(fileName);
        return;
    }
    try {
        const lx::ProfileData data = GetModeProfileData(control, index, results);
        if (CreateProfileFile(control, mode, data, path)) {
            keep.push_back(path);
            return;
        }
        unwritten.push_back(path);
        if (EarlierProfileStands(path)) keep.push_back(path);
    } catch (const std::out_of_range&) {
    } catch (const std::runtime_error&) {
    }
}

// The current mode's profile copied under the current-colour-mode name, with the description
// "<file name without .icc>_Current". Something other than a regular file at that name, or a
// copy that fails, is logged as a failed profile.
void CopyCurrentModeProfile(const std::string& serial, const std::string& product, const std::string& path,
                            const std::string& fileName) {
    const std::string current = ProfileFilePath(CurrentColorModeProfileName(serial, product));
    if (current.empty()) return;
    if (OccupiedByNonRegular(current)) {
        LogFailedProfile(current);
        return;
    }
    // The previous mode's copy goes first: a copy that fails leaves no file under the name.
    std::error_code ignored;
    std::filesystem::remove(current, ignored);
    std::string description = fileName;
    if (description.ends_with(kProfileExtension)) description.resize(description.size() - kProfileExtension.size());
    description += "_Current";
    if (lx::profile::CopyICCProfile(path.c_str(), current.c_str(), description.c_str()) != 1) {
        LogFailedProfile(current);
        return;
    }
    GrantEveryoneAccess(current);
}

}  // namespace

std::string MakeProfileName(const std::string& serial, const std::string& product, const std::string& name) {
    // The name export takes the product first; non-zero is success.
    unsigned long length = 0;
    if (lx::profile::GetProfileNameString(product.c_str(), serial.c_str(), name.c_str(), nullptr, &length) == 0 ||
        length == 0)
        return "";
    std::string buffer(length, '\0');
    if (lx::profile::GetProfileNameString(product.c_str(), serial.c_str(), name.c_str(), buffer.data(), &length) == 0)
        return "";
    return buffer.substr(0, buffer.find('\0'));
}

bool IsProfileFileName(std::string_view name) {
    const std::string_view mark = ProfileNameMark(), extension = kProfileExtension;
    if (mark.empty()) return false;
    const size_t at = name.find(mark);
    if (at == std::string_view::npos || !name.ends_with(extension) || at + mark.size() > name.size() - extension.size())
        return false;
    const size_t open = name.rfind('(', at);
    return open != std::string_view::npos && open > 0;
}

bool SameProfilePath(const std::string& a, const std::string& b) { return LowerAscii(a) == LowerAscii(b); }

std::string ProfileFilePath(const std::string& fileName) {
    if (!SafeFileName(fileName)) return "";
    const std::string folder = ProfileFolder();
    if (folder.empty()) return "";
    MakeFolder(folder);
    return JoinFolder(folder, fileName);
}

std::string ModeProfilePath(const std::string& serial, const std::string& product, const std::string& fileName) {
    // Letter case is ignored on purpose: the copy's name stays one file's on a folder that folds
    // case too.
    const std::string copy = CurrentColorModeProfileName(serial, product);
    if (!copy.empty() && LowerAscii(fileName) == LowerAscii(copy)) return "";
    return ProfileFilePath(fileName);
}

KeyLockTimeoutGuard::KeyLockTimeoutGuard(const std::string& serial, const std::string& product)
    : serial_(serial), product_(product) {
    if (VoCtrlSupportedSyncSignalEnable(serial_.c_str(), product_.c_str())) {
        VoCtrlSetTimeoutKeyLock(serial_.c_str(), product_.c_str(), 120);
        set_ = true;
    }
}

KeyLockTimeoutGuard::~KeyLockTimeoutGuard() {
    if (set_) VoCtrlSetTimeoutKeyLock(serial_.c_str(), product_.c_str(), 0);
}

void CreateMonitorProfiles(const std::string& serial, const std::string& product,
                           const lx::ColorModeSettings& settings, const lx::CalibrationModeResult& results) {
    Poco::SharedPtr<MonitorControl> control = MonitorControl::create(serial, product);
    if (!control) return;
    KeyLockTimeoutGuard keyLock(serial, product);
    std::vector<std::string> keep, unwritten;
    const unsigned count = static_cast<unsigned>(settings.Items.size());
    for (unsigned index = 0; index < count; ++index) {
        const auto found = std::find_if(settings.Items.begin(), settings.Items.end(),
                                        [&](const lx::ColorModeSettingsObject& m) { return m.Index.value == index; });
        // No mode with this index: "Not found ColorModeSettingObject at specified mode.", skipped.
        if (found == settings.Items.end()) continue;
        lx::ColorModeSettingsObject mode = *found;
        if (mode.Availability.value == 0 || !mode.ProfilePolicy.isSet) continue;
        const std::string fileName = MakeProfileName(serial, product, mode.Name.value);
        if (fileName.empty()) continue;
        if (mode.Type.value == kSyncSignal) {
            int current = -1, flavour = 0;
            VO_CHECK(VoCtrlGetMode(serial.c_str(), product.c_str(), &current));
            if (current != static_cast<int>(index)) continue;
            VO_CHECK(VoCtrlGetFlavor(serial.c_str(), product.c_str(), &flavour));
            if (flavour != 5) continue;
        }
        CreateModeProfile(*control, mode, index, fileName, results, keep, unwritten);
    }
    const std::string currentPath = ProfileFilePath(CurrentColorModeProfileName(serial, product));
    if (!currentPath.empty()) keep.push_back(currentPath);
    // Whatever the apply came to, the profile the screen shows stays.
    ApplyMonitorProfile(serial, product, unwritten);
    const std::string inUse = ReadCurrentMonitorProfile(serial, product);
    if (!inUse.empty()) keep.push_back(inUse);
    RemoveStaleProfiles(serial, product, keep);
}

bool CreateProfileFile(MonitorControl& control, const lx::ColorModeSettingsObject& mode, const lx::ProfileData& data,
                       const std::string& path) {
    const std::string& serial = control.getSerial();
    const std::string& product = control.getProduct();
    const bool flag = IsDataFlagModel(product);
    lx::ProfileData profileData = data;
    lx::ProfilePolicy policy = mode.ProfilePolicy.value;
    lx::TargetSetting target = mode.TargetSetting.value;
    lx::ParameterSetting parameter = mode.ParameterSetting.value;
    profileData.ModelFlag = policy.ModelFlag = target.ModelFlag = parameter.ModelFlag = flag;
    if (OccupiedByNonRegular(path)) {
        LogFailedProfile(path);
        return false;
    }

    int depth = 0;
    const bool nativeLut10Bit = IsModeDataModel(product) &&
                                VoSucceeded(VoCtrlGetNativeLUTBitDepth(serial.c_str(), product.c_str(), &depth)) &&
                                depth == 10;
    const std::string dataXml = profileData.ToXMLString(false);
    const std::string policyXml = policy.ToXMLString(false);
    const int result =
        mode.Type.value == "Calibration"
            ? lx::profile::CreateICCProfileForCAL(path.c_str(), dataXml.c_str(), policyXml.c_str(),
                                                  target.ToXMLString(false).c_str(), nativeLut10Bit ? 1 : 0)
            : lx::profile::CreateICCProfileForSTD(path.c_str(), dataXml.c_str(), policyXml.c_str(),
                                                  parameter.ToXMLString(false).c_str(), nativeLut10Bit ? 1 : 0);
    if (result != 0) {
        LogFailedProfile(path);
        return false;
    }
    GetLogStream().trace() << "<Profile> Create file : " << path << std::endl;
    GrantEveryoneAccess(path);
    return true;
}

lx::ProfileData GetModeProfileData(MonitorControl& control, unsigned index, const lx::CalibrationModeResult& results) {
    const auto found = std::find_if(results.Items.begin(), results.Items.end(),
                                    [&](const lx::CalibrationModeResultObject& r) {
                                        return r.Index.value == index && r.ProfileData.isSet;
                                    });
    if (found == results.Items.end()) throw std::out_of_range("Not found ProfileData at specified mode.");
    if (found->Type.value != kSyncSignal) return found->ProfileData.value;
    try {
        const std::string& serial = control.getSerial();
        const std::string& product = control.getProduct();
        const VoSystemChromaticity colours = GetMonitorTargetColours(serial, product);
        const std::vector<double> lut = GetMonitorFrontLut(serial, product);
        lx::ProfileData data;
        data.SetMeasuredXYZ(colours.red, colours.green, colours.blue, colours.white, colours.black);
        SetLutTargetCurves(lut.data(), lut.size(), data, "Lut");
        data.Description = found->ProfileData.value.Description;
        return data;
    } catch (const VoErrorException&) {
        GetLogStream().warning() << "<Profile> Skips crating ICC Profile at Sync Signal mode because failed to get "
                                    "the parameters from monitor."
                                 << std::endl;
        throw std::runtime_error("Failed to get profile data from monitor.");
    }
}

int ApplyMonitorProfile(const std::string& serial, const std::string& product,
                        const std::vector<std::string>& unwritten) {
    int result = 1;
    std::string path;
    try {
        Poco::SharedPtr<MonitorControl> control = MonitorControl::create(serial, product);
        int mode = 0;
        std::string name;
        if (control && VoSucceeded(control->getColorMode(mode)) &&
            VoSucceeded(control->getColorModeName(name, mode))) {
            const std::string fileName = MakeProfileName(serial, product, name);
            path = ModeProfilePath(serial, product, fileName);
            if (!IsOwnRegularFile(path)) {
                result = 2;
            } else if (!Listed(unwritten, path)) {
                result = ApplyAndVerifyProfile(serial, product, path);
                CopyCurrentModeProfile(serial, product, path, fileName);
            }
        }
    } catch (...) {
        result = 1;
    }
    const std::string monitor = MonitorName(serial, product);
    if (result == 0)
        GetLogStream().information() << "<Profile> " << monitor << " Apply: " << OneLineText(path) << std::endl;
    else if (result == 2)
        GetLogStream().debug() << "<Profile> " << monitor << " No profile" << std::endl;
    else
        GetLogStream().error() << "<Profile> " << monitor << " Failed to apply profile" << " (err:" << result << ") "
                               << OneLineText(path) << std::endl;
    return result;
}

int ApplyAndVerifyProfile(const std::string& serial, const std::string& product, const std::string& path) {
    bool applied = lx::profile::ApplyICCProfileByMonitor(serial.c_str(), product.c_str(), path.c_str()) == 1;
    if (applied) {
        MonitorWait(kProfileSettleWait);
        const std::string current = ReadCurrentMonitorProfile(serial, product);
        if (current != path) {
            applied = lx::profile::ApplyICCProfileByMonitor(serial.c_str(), product.c_str(), path.c_str()) == 1;
            GetLogStream().debug() << "<Profile> " << MonitorName(serial, product) << " Another profile is applied"
                                   << " (apply:" << path << ", current:" << current << ")" << std::endl;
        }
    }
    return applied ? 0 : 1;
}

void RemoveStaleProfiles(const std::string& serial, const std::string& product, const std::vector<std::string>& keep) {
    const std::string folder = ProfileFolder();
    if (folder.empty() || !IsFolder(folder)) return;
    const std::string prefix = ProfileNamePrefix(serial, product);
    if (prefix.empty()) return;
    std::error_code error;
    std::vector<std::string> stale;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = JoinFolder(folder, name);
        if (!IsRegularFile(path)) continue;
        if (!KeptFile(keep, path)) stale.push_back(path);
    }
    for (const std::string& path : stale) {
        std::error_code removeError;
        // The name may be one an older run made from a server's mode name.
        if (std::filesystem::remove(path, removeError) && !removeError)
            GetLogStream().trace() << "<Profile> Remove file : " << OneLineText(path) << std::endl;
        else
            GetLogStream().trace() << "<Profile> Fail to remove file : " << OneLineText(path) << std::endl;
    }
}

std::string ReadCurrentMonitorProfile(const std::string& serial, const std::string& product) {
    unsigned length = 0;
    if (!lx::profile::GetCurrentICCProfileByMonitor(serial.c_str(), product.c_str(), nullptr, &length) || length == 0)
        return "";
    std::vector<char> buffer(length, '\0');
    if (!lx::profile::GetCurrentICCProfileByMonitor(serial.c_str(), product.c_str(), buffer.data(), &length))
        return "";
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string CurrentColorModeProfileName(const std::string& serial, const std::string& product) {
    unsigned long length = 0;
    if (!lx::profile::GetCurrentColorModeProfileNameString(product.c_str(), serial.c_str(), nullptr, &length) ||
        length == 0)
        return "";
    std::vector<char> buffer(length, '\0');
    if (!lx::profile::GetCurrentColorModeProfileNameString(product.c_str(), serial.c_str(), buffer.data(), &length))
        return "";
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace lx::orvane::device
