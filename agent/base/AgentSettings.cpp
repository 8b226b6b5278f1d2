/*
 * Fills the process-wide settings record from three sources: the settings XML file, "-Key value"
 * command-line pairs and single options from the host. All three write through shared key-to-field
 * lookups and one HttpsVerification parser. LoadDetailConfigFile resets the record first, so it
 * must run before the other two or it wipes their values. ApplyDefaultPaths runs last and fills
 * empty paths and non-positive time-outs. The cipher key can be replaced only from the file, and
 * only by 32 printable characters.
 */
#include "base/AgentSettings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include <Poco/Exception.h>

#include "lx/XML.h"
#include "lx/orvane/Logger.h"
#include "lx/profile/Profile.h"
#include "lx/platform/Folders.h"
#include "base/DataFolder.h"
#include "base/LogLine.h"
#include "base/TextFile.h"

namespace lx::orvane {
namespace {

// Built-in value of FileCipherKey. Proxy files and adjustment-data backups written by other
// programs are encrypted under it, so it must not change.
const char kDefaultFileCipherKey[] = "Lv#Orvane.DORV/2019*KeyFile+AES!";
// Fails the build when the built-in key's length differs from kFileCipherKeyLength; the
// terminating NUL that sizeof counts is subtracted.
static_assert(sizeof(kDefaultFileCipherKey) - 1 == kFileCipherKeyLength);

const char kDetailConfigTag[] = "<DetailConfig> ";

std::string Lower(std::string text) {
    // The cast to unsigned char keeps bytes above 0x7f from reaching tolower as negative values,
    // which is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Certificate verification must never switch off by accident: only "false" turns it off.
void SetHttpsVerification(AgentSettings& settings, const std::string& text, const std::string& tag) {
    // Compared case-insensitively, so "TRUE" or "False" are accepted; "yes", "0" or an empty text
    // log a warning and keep the current value.
    std::string lower = Lower(text);
    if (lower == "true" || lower == "false") {
        settings.HttpsVerification = (lower == "true");
        return;
    }
    GetLogStream().warning() << tag << "HttpsVerification is neither true nor false; it stays "
                             << (settings.HttpsVerification.value ? "true" : "false") << "." << std::endl;
}

bool IsValidCipherKey(const std::string& key) {
    if (key.size() != kFileCipherKeyLength) return false;
    for (unsigned char c : key) {
        // Checked byte by byte as printable ASCII, so a 32-byte text holding any UTF-8 multibyte
        // character is refused.
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// Command-line numbers: a decimal long (leading blanks and sign allowed), clamped to int.
int32_t CommandLineInt(const std::string& text) {
    // No end pointer is checked: "12abc" gives 12, and text without digits gives 0, which
    // ApplyDefaultPaths later turns into the default. On overflow strtol returns LONG_MAX or
    // LONG_MIN, which the next lines clamp.
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

// Returns a pointer to the key's path field in the given record, or nullptr for any other key, so
// callers can chain it with other key tests.
lx::OptionalString* PathSetting(AgentSettings& settings, const std::string& key) {
    if (key == "ConnectionFile") return &settings.ConnectionFile;
    if (key == "ConfigFile") return &settings.ConfigFile;
    if (key == "ProxyFile") return &settings.ProxyFile;
    if (key == "LogFile") return &settings.LogFile;
    if (key == "CertificateFile") return &settings.CertificateFile;
    if (key == "AdjustmentDataPath") return &settings.AdjustmentDataPath;
    return nullptr;
}

lx::OptionalInt* TimeoutSetting(AgentSettings& settings, const std::string& key) {
    if (key == "ConnectTimeout") return &settings.ConnectTimeout;
    if (key == "ConnectTimeoutRetry") return &settings.ConnectTimeoutRetry;
    if (key == "SendTimeout") return &settings.SendTimeout;
    if (key == "ReceiveTimeout") return &settings.ReceiveTimeout;
    return nullptr;
}

void ReadDetailConfig(AgentSettings& settings, const std::string& path) {
    lx::XMLDocument document;
    if (!document.Parse(ReadTextFile(path))) throw Poco::Exception("Cannot parse xml string");
    lx::XMLElement root = document.RootElement();
    if (root.IsNull()) throw Poco::Exception("Cannot parse xml string");

    // Starts from the current value, so the record keeps it when the attribute lookup yields a
    // null result.
    uint32_t version = settings.Version.value;
    if (!root.GetAttributeUnsigned("Version", version).IsNull()) settings.Version = version;

    for (const char* key : {"ConnectionFile", "ConfigFile", "ProxyFile", "LogFile", "LogLevel", "CertificateFile",
                            "AdjustmentDataPath"}) {
        // LogLevel is not a path, so PathSetting would return nullptr for it; it is picked here by
        // name.
        lx::OptionalString* target = std::string(key) == "LogLevel" ? &settings.LogLevel : PathSetting(settings, key);
        lx::XMLElement element = root.GetChildText(key, target->value);
        // The flag is raised only when the element exists; a missing element leaves the flag as
        // the reset left it.
        if (!element.IsNull()) target->isSet = true;
    }

    std::string text;
    if (!root.GetChild("HttpsVerification").GetText(text).IsNull()) {
        SetHttpsVerification(settings, text, kDetailConfigTag);
    }

    for (const char* key : {"ConnectTimeout", "ConnectTimeoutRetry", "SendTimeout", "ReceiveTimeout"}) {
        // The text buffer is reused across elements, so it is emptied before each read.
        text.clear();
        // The dereference needs every name in this list to be one that TimeoutSetting knows.
        if (!root.GetChild(key).GetText(text).IsNull()) *TimeoutSetting(settings, key) = lx::StringToInt(text);
    }

    text.clear();
    if (!root.GetChild("FileCipherKey").GetText(text).IsNull()) {
        // A 31-character key, for instance, is refused with a warning, and the built-in key
        // restored by the reset stays.
        if (IsValidCipherKey(text)) {
            settings.FileCipherKey = text;
        } else {
            GetLogStream().warning() << kDetailConfigTag
                                     << "FileCipherKey ignored: it must be 32 printable characters." << std::endl;
        }
    }
}

void ApplyLevelIfSet(const AgentSettings& settings, const std::string& tag) {
    // The default record already has LogLevel flagged as set, so after a reset the default level
    // is applied too.
    if (settings.LogLevel.isSet) ApplyLogLevel(settings.LogLevel.value, tag);
}

}  // namespace

// Every other field takes its default member initializer; the key starts as the built-in value
// with its flag raised.
AgentSettings::AgentSettings() : FileCipherKey{kDefaultFileCipherKey, true} {}

AgentSettings& GetAgentSettings() {
    // C++ makes this first construction thread-safe, but later reads and writes of the record take
    // no lock.
    static AgentSettings settings;
    return settings;
}

void ResetAgentSettings(AgentSettings& settings) { settings = AgentSettings(); }

bool LoadDetailConfigFile(AgentSettings& settings, const std::string& path) {
    // The reset drops values from an earlier load and any command-line or host option applied
    // before this call.
    ResetAgentSettings(settings);
    try {
        ReadDetailConfig(settings, path);
    } catch (const std::exception&) {
        // A file that cannot be read or parsed is logged only at debug priority. The defaults
        // stay, together with whatever was read before the throw.
        LogCurrentFailure(kDetailConfigTag, Poco::Message::PRIO_DEBUG);
    }
    return true;
}

bool ParseCommandLine(AgentSettings& settings, const std::vector<std::string>& arguments) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Any argument that is not "-Key" is skipped, a lone "-" included. A value is taken
        // whatever it holds, so in "-LogFile -LogLevel" the text "-LogLevel" becomes the log path.
        if (argument.size() < 2 || argument[0] != '-') continue;
        if (i + 1 >= arguments.size()) {
            GetLogStream().information() << "The command format is not accepted." << std::endl;
            // A key with no value after it ends the scan; pairs collected before it are still
            // applied.
            break;
        }
        pairs.emplace_back(argument.substr(1), arguments[i + 1]);
        ++i;
    }

    // Pairs are applied in order after the scan, so a key given twice ends with its last value;
    // unknown keys are ignored.
    for (const auto& [key, value] : pairs) {
        if (lx::OptionalString* path = PathSetting(settings, key)) {
            *path = value;
        } else if (key == "LogLevel") {
            settings.LogLevel = value;
            ApplyLogLevel(value, "");
        } else if (key == "HttpsVerification") {
            SetHttpsVerification(settings, value, "");
        } else if (lx::OptionalInt* timeout = TimeoutSetting(settings, key)) {
            *timeout = CommandLineInt(value);
        } else if (key == "FileCipherKey") {
            // Every local user can read a command line; the key is taken from the settings file only.
            GetLogStream().warning() << "FileCipherKey is not accepted on the command line; ignored." << std::endl;
        }
    }
    return true;
}

void SetAgentOption(AgentSettings& settings, const std::string& key, const std::string& value) {
    // Any text other than a case-insensitive "true" gives false, such as "yes" or "1".
    // HttpsVerification instead keeps its value on such text.
    auto flag = [&value] { return Lower(value) == "true"; };
    auto number = [&value] { return static_cast<int32_t>(lx::StringToUnsigned(value)); };

    if (key == "EnableMonitorManagement") settings.EnableMonitorManagement = flag();
    else if (key == "EnableSubMonitoring") settings.EnableSubMonitoring = flag();
    else if (key == "EnableProfileCreation") settings.EnableProfileCreation = flag();
    else if (key == "RunWithoutConnectionFile") settings.RunWithoutConnectionFile = flag();
    else if (key == "HttpsVerification") SetHttpsVerification(settings, value, "<Application> ");
    else if (key == "PollingInterval") settings.PollingInterval = number();
    else if (key == "ColorModeCheckInterval") settings.ColorModeCheckInterval = number();
    else if (key == "ProfileCheckInterval") settings.ProfileCheckInterval = number();
    else if (key == "SignalCheckInterval") settings.SignalCheckInterval = number();
    else if (key == "Application") settings.Application = lx::StringToUnsigned(value);
    else if (key == "ApplicationVersion") settings.ApplicationVersion = value;
    else if (key == "ProfileDirectory") settings.ProfileDirectory = value;
    else if (lx::OptionalString* path = PathSetting(settings, key)) *path = value;
    else if (key == "LogLevel") {
        settings.LogLevel = value;
        ApplyLogLevel(value, "<Application> ");
    }
}

void ApplyDefaultPaths(AgentSettings& settings) {
    // Emptiness is tested, not isSet, so a path given as an empty text also gets its default.
    if (settings.ConnectionFile.value.empty()) settings.ConnectionFile = GetProgramDataFolder(true) + "/Connection.xml";
    if (settings.ConfigFile.value.empty()) settings.ConfigFile = GetProgramDataFolder(true) + "/config.xml";
    if (settings.ProxyFile.value.empty()) settings.ProxyFile = GetProgramDataFolder(true) + "/Proxy.xml";
    if (settings.LogFile.value.empty()) {
        std::string folder = GetProgramDataFolder(true) + "/log";
        // The log folder is made here because GetProgramDataFolder creates only the data folder
        // itself.
        lx::platform::CreateFolder(folder);
        settings.LogFile = folder + "/lx_orvane.log";
    }
    ApplyLevelIfSet(settings, "<Application> ");
    if (settings.ProfileDirectory.value.empty()) settings.ProfileDirectory = GetDefaultProfileDirectory();
    if (settings.AdjustmentDataPath.value.empty()) {
        std::string folder = GetProgramDataFolder(true) + "/Adjustmentdata";
        lx::platform::CreateFolder(folder);
        settings.AdjustmentDataPath = folder;
    }
    // A time-out of zero or below, such as 0 from "-SendTimeout abc", becomes its default: 10 for
    // connecting, 180 for the others.
    if (settings.ConnectTimeout.value <= 0) settings.ConnectTimeout = 10;
    if (settings.ConnectTimeoutRetry.value <= 0) settings.ConnectTimeoutRetry = 180;
    if (settings.SendTimeout.value <= 0) settings.SendTimeout = 180;
    if (settings.ReceiveTimeout.value <= 0) settings.ReceiveTimeout = 180;
}

std::string GetDefaultProfileDirectory() {
    unsigned long length = 0;
    // The first call, with a null buffer, only asks for the length; a failed call or a zero length
    // gives "".
    if (!lx::profile::GetDefaultProfileFolderPath(nullptr, &length) || length == 0) return std::string();
    std::vector<char> buffer(length, '\0');
    if (!lx::profile::GetDefaultProfileFolderPath(buffer.data(), &length)) return std::string();
    // The string stops at the first NUL, so a terminator counted in length is not copied.
    return std::string(buffer.data());
}

}  // namespace lx::orvane
