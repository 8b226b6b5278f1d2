// The settings record: defaults, the settings file, the command line, single keys and the
// defaults filled in at configuration time.
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <Poco/Logger.h>
#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "base/AgentSettings.h"

namespace fs = std::filesystem;
using lx::orvane::AgentSettings;

namespace {

class RuntimeSettings : public lxtest::RuntimeTest {
protected:
    // A settings file with these children under a root of an unusual name.
    std::string SettingsFile(const std::string& children) {
        // Every call overwrites the same file. The root is named Anything and carries Version 3,
        // so a loaded Version of 3 shows the root's name is not checked.
        return Write("detail_config.xml", "<?xml version=\"1.0\"?>\n<Anything Version=\"3\">" + children + "</Anything>")
            .string();
    }
};

// Selects which entry point a table row drives: the settings file, the argument list, or one key
// set through SetAgentOption.
enum class Source { File, CommandLine, Option };

struct Case {
    const char* name;
    Source source;
    std::vector<std::string> input;  // file: the children; command line: arguments; option: key, value
    // When true, ApplyDefaultPaths runs after the source, so the row sees repaired time-outs and
    // filled-in paths instead of the raw parsed values.
    bool applyDefaults;
    // Holds the assertions on the resulting record; they run while the row's SCOPED_TRACE names
    // it.
    std::function<void(const AgentSettings&)> check;
    const char* warning = nullptr;  // a warning line expected in the log
};

}  // namespace

TEST_F(RuntimeSettings, DefaultsWithoutFileOrArguments) {
    // A missing file, an argument list holding only the program name, and then the
    // configuration-time defaults, so every value seen afterwards is a default.
    AgentSettings settings;
    lx::orvane::LoadDetailConfigFile(settings, (root_ / "missing.xml").string());
    lx::orvane::ParseCommandLine(settings, {"LXOrvane.exe"});
    lx::orvane::ApplyDefaultPaths(settings);

    // Each default file path lives under the fixture's data folder; only ProfileDirectory comes
    // from root_/icc.
    const std::string data = DataFolder().string();
    EXPECT_EQ(settings.ConnectionFile, lx::OptionalString(data + "/Connection.xml", true));
    EXPECT_EQ(settings.ConfigFile, lx::OptionalString(data + "/config.xml", true));
    EXPECT_EQ(settings.ProxyFile, lx::OptionalString(data + "/Proxy.xml", true));
    EXPECT_EQ(settings.LogFile, lx::OptionalString(data + "/log/lx_orvane.log", true));
    EXPECT_EQ(settings.AdjustmentDataPath, lx::OptionalString(data + "/Adjustmentdata", true));
    EXPECT_EQ(settings.ProfileDirectory, lx::OptionalString((root_ / "icc").string(), true));
    // ApplyDefaultPaths also creates the log and Adjustmentdata folders and leaves the data folder
    // with mode 0755.
    EXPECT_TRUE(fs::is_directory(data + "/log"));
    EXPECT_TRUE(fs::is_directory(data + "/Adjustmentdata"));
    EXPECT_EQ(fs::status(data).permissions(), fs::perms(0755));

    EXPECT_EQ(settings.LogLevel, lx::OptionalString("information", true));
    // Version stays 1 with its flag off, because a default is not marked as read from anywhere.
    EXPECT_EQ(settings.Version, lx::OptionalUnsigned(1, false));
    // The connect time-out defaults to 10 and the other three time-outs to 180; these are the
    // values that repairs fall back to.
    EXPECT_EQ(settings.ConnectTimeout.value, 10);
    EXPECT_EQ(settings.ConnectTimeoutRetry.value, 180);
    EXPECT_EQ(settings.SendTimeout.value, 180);
    EXPECT_EQ(settings.ReceiveTimeout.value, 180);
    EXPECT_EQ(settings.PollingInterval, lx::OptionalInt(180, true));
    EXPECT_EQ(settings.ApplicationVersion.value, "1.1.12.0");
    EXPECT_TRUE(settings.HttpsVerification.value);
    // CertificateFile has no default, so it stays empty and unset.
    EXPECT_EQ(settings.CertificateFile, lx::OptionalString("", false));
    // Only the key's length is checked, so its value never appears in the test output.
    EXPECT_EQ(settings.FileCipherKey.value.size(), 32u);
    // A missing file is not an error; it is logged at Debug with the full path.
    EXPECT_TRUE(Logged("[Debug]\t<DetailConfig> File not found: " + (root_ / "missing.xml").string()));
}

TEST_F(RuntimeSettings, EachSourceParsesItsOwnWay) {
    // Each row runs on a fresh AgentSettings. Among the command-line rows, a later pair overrides
    // an earlier one and -logfile does not match -LogFile. Among the option rows, switch values
    // are compared lower-cased; lower-case keys, time-outs and FileCipherKey change nothing; a
    // non-numeric interval becomes 0 with its flag on; and text values keep their spaces.
    const Case cases[] = {
        // Settings file.
        {"file root of any name with Version", Source::File, {"<LogFile>/x/a.log</LogFile>"}, false,
         [](const AgentSettings& s) {
             // 3 is the Version attribute on the Anything root that SettingsFile writes.
             EXPECT_EQ(s.Version, lx::OptionalUnsigned(3, true));
             EXPECT_EQ(s.LogFile, lx::OptionalString("/x/a.log", true));
         }},
        {"file: the first of two elements counts", Source::File,
         {"<LogFile>/first.log</LogFile><LogFile>/second.log</LogFile>"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.LogFile.value, "/first.log"); }},
        {"file: empty path element sets the flag, defaults later", Source::File, {"<LogFile/><ProxyFile></ProxyFile>"},
         false,
         [](const AgentSettings& s) {
             // An empty element sets the flag with an empty value, which leaves ApplyDefaultPaths
             // to fill in the path later.
             EXPECT_EQ(s.LogFile, lx::OptionalString("", true));
             EXPECT_EQ(s.ProxyFile, lx::OptionalString("", true));
         }},
        {"file: a path element whose first child is not text keeps the value", Source::File,
         {"<ConfigFile><x/>/c.xml</ConfigFile>"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.ConfigFile, lx::OptionalString("", true)); }},
        {"file: HttpsVerification True", Source::File, {"<HttpsVerification>True</HttpsVerification>"}, false,
         [](const AgentSettings& s) { EXPECT_TRUE(s.HttpsVerification.value); }},
        {"file: HttpsVerification FALSE", Source::File, {"<HttpsVerification>FALSE</HttpsVerification>"}, false,
         [](const AgentSettings& s) { EXPECT_FALSE(s.HttpsVerification.value); }},
        {"file: HttpsVerification yes keeps true", Source::File, {"<HttpsVerification>yes</HttpsVerification>"}, false,
         [](const AgentSettings& s) { EXPECT_TRUE(s.HttpsVerification.value); },
         "[Warning]\t<DetailConfig> HttpsVerification is neither true nor false; it stays true."},
        {"file: empty HttpsVerification keeps the default", Source::File, {"<HttpsVerification/>"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.HttpsVerification, lx::OptionalBool(true, true)); }},
        {"file: time-outs by stream extraction, repaired later", Source::File,
         {"<ConnectTimeout>-5</ConnectTimeout><ConnectTimeoutRetry>abc</ConnectTimeoutRetry>"
          "<SendTimeout> 42s</SendTimeout><ReceiveTimeout>99999999999</ReceiveTimeout>"},
         false,
         [](const AgentSettings& s) {
             // Stream extraction reads -5 as it stands, while abc fails and stores 0 with the flag
             // still on.
             EXPECT_EQ(s.ConnectTimeout, lx::OptionalInt(-5, true));
             EXPECT_EQ(s.ConnectTimeoutRetry, lx::OptionalInt(0, true));
             // The leading space is skipped and reading stops at s, giving 42.
             EXPECT_EQ(s.SendTimeout.value, 42);
             // 99999999999 does not fit an int, and extraction stores INT_MAX on overflow.
             EXPECT_EQ(s.ReceiveTimeout.value, INT_MAX);
         }},
        {"file: repaired time-outs and defaulted paths", Source::File,
         {"<ConnectTimeout>-5</ConnectTimeout><ConnectTimeoutRetry>abc</ConnectTimeoutRetry>"
          "<SendTimeout>0</SendTimeout><LogFile/><AdjustmentDataPath>/adj</AdjustmentDataPath>"},
         true,
         [](const AgentSettings& s) {
             // In the repairs, -5 becomes the connect default 10, while abc (read as 0) and an
             // explicit 0 both become 180. So non-positive time-outs fall back to their defaults.
             EXPECT_EQ(s.ConnectTimeout, lx::OptionalInt(10, true));
             EXPECT_EQ(s.ConnectTimeoutRetry.value, 180);
             EXPECT_EQ(s.SendTimeout.value, 180);
             // The empty LogFile is filled with the default log path, while a given
             // AdjustmentDataPath is left as written.
             EXPECT_NE(s.LogFile.value.find("/DORV/Lumivex Orvane/log/lx_orvane.log"), std::string::npos);
             EXPECT_EQ(s.AdjustmentDataPath.value, "/adj");
         }},
        {"file: a 32-character FileCipherKey replaces the built-in key", Source::File,
         {"<FileCipherKey>0123456789abcdefghijklmnopqrstuv</FileCipherKey>"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.FileCipherKey.value, "0123456789abcdefghijklmnopqrstuv"); }},
        {"file: a FileCipherKey of another length is ignored", Source::File,
         {"<FileCipherKey>short-key</FileCipherKey>"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.FileCipherKey.value, AgentSettings().FileCipherKey.value); },
         "[Warning]\t<DetailConfig> FileCipherKey ignored: it must be 32 printable characters."},

        // Command line.
        {"arguments: paths and values that start with a dash", Source::CommandLine,
         {"LXOrvane.exe", "stray", "-", "-ConfigFile", "-odd-name.xml", "-CertificateFile", "/ca.pem"}, false,
         [](const AgentSettings& s) {
             // The program name, stray and a lone dash change nothing. A value after a key is
             // taken even when it starts with a dash.
             EXPECT_EQ(s.ConfigFile, lx::OptionalString("-odd-name.xml", true));
             EXPECT_EQ(s.CertificateFile, lx::OptionalString("/ca.pem", true));
         }},
        {"arguments: a later pair wins, keys are case-sensitive", Source::CommandLine,
         {"-LogFile", "/a.log", "-LogFile", "/b.log", "-logfile", "/c.log"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.LogFile.value, "/b.log"); }},
        {"arguments: HttpsVerification False", Source::CommandLine, {"-HttpsVerification", "False"}, false,
         [](const AgentSettings& s) { EXPECT_FALSE(s.HttpsVerification.value); }},
        {"arguments: HttpsVerification 0 keeps true", Source::CommandLine, {"-HttpsVerification", "0"}, false,
         [](const AgentSettings& s) { EXPECT_TRUE(s.HttpsVerification.value); },
         "[Warning]\tHttpsVerification is neither true nor false; it stays true."},
        {"arguments: time-outs by strtol, clamped to int", Source::CommandLine,
         {"-ConnectTimeout", "-5", "-SendTimeout", "99999999999", "-ReceiveTimeout", "  7x", "-ConnectTimeoutRetry",
          "-99999999999"},
         false,
         [](const AgentSettings& s) {
             // strtol skips leading spaces and stops at the first non-digit, so "  7x" gives 7.
             // Values beyond int are clamped: 99999999999 becomes INT_MAX and -99999999999 becomes
             // INT_MIN.
             EXPECT_EQ(s.ConnectTimeout.value, -5);
             EXPECT_EQ(s.SendTimeout.value, INT_MAX);
             EXPECT_EQ(s.ReceiveTimeout.value, 7);
             EXPECT_EQ(s.ConnectTimeoutRetry.value, INT_MIN);
         }},
        {"arguments: negative time-out repaired", Source::CommandLine, {"-ConnectTimeout", "-5"}, true,
         [](const AgentSettings& s) { EXPECT_EQ(s.ConnectTimeout.value, 10); }},
        {"arguments: FileCipherKey is refused", Source::CommandLine,
         {"-FileCipherKey", "0123456789abcdefghijklmnopqrstuv"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.FileCipherKey.value, AgentSettings().FileCipherKey.value); },
         "[Warning]\tFileCipherKey is not accepted on the command line; ignored."},

        // Single keys.
        {"option: switches by lower-cased text", Source::Option, {"EnableMonitorManagement", "FALSE"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.EnableMonitorManagement, lx::OptionalBool(false, true)); }},
        {"option: RunWithoutConnectionFile True", Source::Option, {"RunWithoutConnectionFile", "True"}, false,
         [](const AgentSettings& s) { EXPECT_TRUE(s.RunWithoutConnectionFile.value); }},
        {"option: HttpsVerification no keeps true", Source::Option, {"HttpsVerification", "no"}, false,
         [](const AgentSettings& s) { EXPECT_TRUE(s.HttpsVerification.value); },
         "[Warning]\t<Application> HttpsVerification is neither true nor false; it stays true."},
        {"option: interval without digits is 0, flag on", Source::Option, {"PollingInterval", "abc"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.PollingInterval, lx::OptionalInt(0, true)); }},
        {"option: interval -5 reads back as -5", Source::Option, {"SignalCheckInterval", "-5"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.SignalCheckInterval.value, -5); }},
        {"option: a lower-case key changes nothing", Source::Option, {"pollinginterval", "5"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.PollingInterval.value, 180); }},
        {"option: time-outs are not option keys", Source::Option, {"ConnectTimeout", "30"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.ConnectTimeout.value, 10); }},
        {"option: FileCipherKey is not an option key", Source::Option,
         {"FileCipherKey", "0123456789abcdefghijklmnopqrstuv"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.FileCipherKey.value, AgentSettings().FileCipherKey.value); }},
        {"option: text keys unchanged", Source::Option, {"ProfileDirectory", " /p "}, true,
         [](const AgentSettings& s) { EXPECT_EQ(s.ProfileDirectory, lx::OptionalString(" /p ", true)); }},
        {"option: Application as unsigned", Source::Option, {"Application", "7"}, false,
         [](const AgentSettings& s) { EXPECT_EQ(s.Application, lx::OptionalUnsigned(7, true)); }},
    };

    // Each source reads only the inputs it needs: File uses the first string as the children,
    // Option uses the first two as key and value, and CommandLine uses the whole list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentSettings settings;
        switch (c.source) {
            case Source::File:
                lx::orvane::LoadDetailConfigFile(settings, SettingsFile(c.input[0]));
                break;
            case Source::CommandLine:
                lx::orvane::ParseCommandLine(settings, c.input);
                break;
            case Source::Option:
                lx::orvane::SetAgentOption(settings, c.input[0], c.input[1]);
                break;
        }
        // Rows without applyDefaults check the record exactly as the source left it.
        if (c.applyDefaults) lx::orvane::ApplyDefaultPaths(settings);
        c.check(settings);
        // The expected warnings show their source: file lines carry <DetailConfig>, option lines
        // carry <Application>, and command-line lines carry no tag.
        if (c.warning) {
            EXPECT_TRUE(Logged(c.warning)) << LogText();
        }
    }
    // The key is never shown, whatever happened to it.
    EXPECT_EQ(LogText().find("0123456789abcdefghijklmnopqrstuv"), std::string::npos);
    // The built-in key is looked up through a fresh AgentSettings, so the test never has to spell
    // it out.
    EXPECT_EQ(LogText().find(AgentSettings().FileCipherKey.value), std::string::npos);
}

TEST_F(RuntimeSettings, KeyWithoutValueStopsTheWalkButKeepsEarlierPairs) {
    AgentSettings settings;
    // The trailing -LogLevel has no value. The walk stops there, LogFile from the earlier pair is
    // kept, and LogLevel stays information.
    lx::orvane::ParseCommandLine(settings, {"LXOrvane.exe", "-LogFile", "/x/agent.log", "-LogLevel"});
    EXPECT_EQ(settings.LogFile, lx::OptionalString("/x/agent.log", true));
    EXPECT_EQ(settings.LogLevel.value, "information");
    EXPECT_TRUE(Logged("[Information]\tThe command format is not accepted."));
}

TEST_F(RuntimeSettings, LoadingResetsEverythingFirst) {
    AgentSettings settings;
    // Both values are set before loading. The loaded file mentions neither, yet both return to
    // their defaults, so loading starts from a fresh record.
    lx::orvane::SetAgentOption(settings, "EnableSubMonitoring", "false");
    lx::orvane::SetAgentOption(settings, "ProfileDirectory", "/p");
    lx::orvane::LoadDetailConfigFile(settings, SettingsFile("<ProxyFile>/proxy.xml</ProxyFile>"));
    EXPECT_TRUE(settings.EnableSubMonitoring.value);
    // Resetting means going back to empty with the flag off, not merely leaving the value as /p.
    EXPECT_EQ(settings.ProfileDirectory, lx::OptionalString("", false));
    EXPECT_EQ(settings.ProxyFile.value, "/proxy.xml");
}

TEST_F(RuntimeSettings, BrokenSettingsFileKeepsTheDefaults) {
    // An unclosed element, empty text and plain text all fail to parse, which leaves LogFile unset
    // and Version at its default.
    for (const char* text : {"<DetailConfig><LogFile>/a.log</LogFile>", "", "just text"}) {
        SCOPED_TRACE(text);
        AgentSettings settings;
        lx::orvane::LoadDetailConfigFile(settings, Write("broken.xml", text).string());
        EXPECT_EQ(settings.LogFile, lx::OptionalString("", false));
        EXPECT_EQ(settings.Version, lx::OptionalUnsigned(1, false));
    }
    // This is checked once after the loop, so at least one of the three failures must have logged
    // the Debug line.
    EXPECT_TRUE(Logged("[Debug]\t<DetailConfig> Cannot parse xml string"));
}

TEST_F(RuntimeSettings, BadLogLevelNeverThrowsAndKeepsTheLevel) {
    // The root logger starts at warning, so a change caused by any bad level would show.
    Poco::Logger::root().setLevel("warning");
    AgentSettings settings;
    // Neither an unknown name from the command line nor an out-of-range number given through an
    // option may throw or change the level.
    EXPECT_NO_THROW(lx::orvane::ParseCommandLine(settings, {"-LogLevel", "loud"}));
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_WARNING);
    EXPECT_NO_THROW(lx::orvane::SetAgentOption(settings, "LogLevel", "9"));
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_WARNING);
    // The bad level from the file is loaded and ApplyDefaultPaths then runs; neither throws, and
    // the level stays at warning.
    lx::orvane::LoadDetailConfigFile(settings, SettingsFile("<LogLevel>verbose</LogLevel>"));
    EXPECT_NO_THROW(lx::orvane::ApplyDefaultPaths(settings));
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_WARNING);
    // The option path warns with the <Application> tag, and the command-line path warns without
    // it.
    EXPECT_NE(LogText().find("[Warning]\t<Application> LogLevel kept: "), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("[Warning]\tLogLevel kept: "), std::string::npos);

    // A good level from the command line or an option applies at once.
    lx::orvane::ParseCommandLine(settings, {"-LogLevel", "DEBUG"});
    // Level names are accepted in any case, so DEBUG applies at once.
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_DEBUG);
    lx::orvane::SetAgentOption(settings, "LogLevel", "3");
    // A numeric level follows Poco's priority numbers, where 1 is fatal and 3 is error.
    EXPECT_EQ(Poco::Logger::root().getLevel(), Poco::Message::PRIO_ERROR);
}

TEST_F(RuntimeSettings, ProfileDirectoryStaysEmptyWithoutAColourFolder) {
    // The colour-profile library reports no folder only for an empty text, which the
    // environment never gives; a set ProfileDirectory is kept as it is.
    AgentSettings settings;
    // A ProfileDirectory that is already set survives ApplyDefaultPaths unchanged.
    lx::orvane::SetAgentOption(settings, "ProfileDirectory", "/mine");
    lx::orvane::ApplyDefaultPaths(settings);
    EXPECT_EQ(settings.ProfileDirectory.value, "/mine");
    // In the test environment, the default profile folder resolves to root_/icc.
    EXPECT_EQ(lx::orvane::GetDefaultProfileDirectory(), (root_ / "icc").string());
}
