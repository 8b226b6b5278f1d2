#pragma once
// The process-wide settings record. Sources, in order: the defaults, detail_config.xml, the
// command line and single keys from the host; ApplyDefaultPaths then fills what is missing.
// The record has no lock: the host's thread fills it before the loop starts.
#include <cstdint>
#include <string>
#include <vector>

#include "lx/Optional.h"
#include "base/Version.h"

namespace lx::orvane {

struct AgentSettings {
    lx::OptionalUnsigned Version{1, false};
    lx::OptionalString ConnectionFile{"", false};
    lx::OptionalString ConfigFile{"", false};
    lx::OptionalString ProxyFile{"", false};
    lx::OptionalString LogFile{"", false};
    lx::OptionalString LogLevel{"information", true};
    lx::OptionalUnsigned Application{1, true};
    lx::OptionalString ApplicationVersion{kOrvaneVersion, true};
    lx::OptionalInt PollingInterval{180, true};
    lx::OptionalInt ColorModeCheckInterval{1, true};
    lx::OptionalInt ProfileCheckInterval{60, true};
    lx::OptionalInt SignalCheckInterval{60, true};
    lx::OptionalBool EnableSubMonitoring{true, true};
    lx::OptionalString ProfileDirectory{"", false};
    lx::OptionalBool EnableProfileCreation{true, true};
    lx::OptionalBool RunWithoutConnectionFile{false, true};
    lx::OptionalBool EnableMonitorManagement{true, true};
    lx::OptionalBool HttpsVerification{true, true};
    lx::OptionalString CertificateFile{"", false};
    lx::OptionalString AdjustmentDataPath{"", false};
    lx::OptionalInt ConnectTimeout{10, true};
    lx::OptionalInt ConnectTimeoutRetry{180, true};
    lx::OptionalInt SendTimeout{180, true};
    lx::OptionalInt ReceiveTimeout{180, true};
    // The 32-byte AES-256 key of the proxy password and the adjustment-data backups, one
    // character per key byte. Only detail_config.xml may replace the built-in value; it is
    // never logged.
    lx::OptionalString FileCipherKey;

    AgentSettings();
};

// Length of FileCipherKey in bytes.
constexpr size_t kFileCipherKeyLength = 32;

AgentSettings& GetAgentSettings();
void ResetAgentSettings(AgentSettings& settings);

// Resets the record, then reads the settings file into it. Always true.
bool LoadDetailConfigFile(AgentSettings& settings, const std::string& path);
// Applies "-Key value" pairs from an argument list. Always true.
bool ParseCommandLine(AgentSettings& settings, const std::vector<std::string>& arguments);
// One key from the host (Application::setOption); unknown keys are ignored.
void SetAgentOption(AgentSettings& settings, const std::string& key, const std::string& value);
// Fills empty paths and non-positive time-outs with their defaults and applies the log level.
void ApplyDefaultPaths(AgentSettings& settings);

// The system's colour-profile folder, or "" when there is none.
std::string GetDefaultProfileDirectory();

}  // namespace lx::orvane
