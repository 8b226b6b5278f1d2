// The data folder, Connection.xml and config.xml on real files.
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "lx/orvane/AgentFiles.h"
#include "base/ConnectionFiles.h"
#include "base/DataFolder.h"
#include "base/TextFile.h"
#include "device/AdjustmentData.h"
#include "device/MonitorProfiles.h"

namespace fs = std::filesystem;
using namespace lx::orvane;

namespace {

// Resets the process-wide connection record before and after every test. LoadConfigFile compares
// against its ConnectionCode, so a code set by one test must not carry over into the next.
class RuntimeFiles : public lxtest::RuntimeTest {
protected:
    void SetUp() override {
        lxtest::RuntimeTest::SetUp();
        // The reset runs after the base SetUp, so the environment and the log are already in
        // place.
        GetConnectionRecord() = ConnectionRecord();
    }
    void TearDown() override {
        GetConnectionRecord() = ConnectionRecord();
        lxtest::RuntimeTest::TearDown();
    }
};

// Masks st_mode with 07777 to keep the permission, setuid, setgid and sticky bits, so rw-rw-rw-
// reads as 0666. If stat fails, the zeroed struct gives 0.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Tests compare the inode before and after a write. The same inode means the file was rewritten in
// place, and a new inode means another file was renamed over it.
ino_t InodeOf(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_ino;
}

// Every file the writers produce must start with exactly these bytes.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";

}  // namespace

// With false, GetProgramDataFolder only builds the path under LX_PROGRAMDATA. With true, it
// creates both folder levels, each with mode 0755.
TEST_F(RuntimeFiles, DataFolderIsMadeOnlyWhenAsked) {
    const std::string expected = (root_ / "DORV" / "Lumivex Orvane").string();
    EXPECT_EQ(GetProgramDataFolder(false), expected);
    EXPECT_FALSE(fs::exists(root_ / "DORV"));
    EXPECT_EQ(GetProgramDataFolder(true), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(ModeOf(root_ / "DORV"), 0755u);
    EXPECT_EQ(ModeOf(expected), 0755u);
    // The default config path is the data folder followed by "/config.xml".
    EXPECT_EQ(GetDefaultConfigFilePath(false), expected + "/config.xml");
}

// CRLF, a lone LF and a lone CR are each removed wherever they stand, so a string made only of
// breaks comes out empty.
TEST_F(RuntimeFiles, RemoveLineBreaks) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"\r\n\r\n\n", ""}, {"a\r\nb\nc\rd", "abcd"}, {"no breaks", "no breaks"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(RemoveLineBreaks(c.in), c.out) << c.in;
}

TEST_F(RuntimeFiles, ConnectionFileCases) {
    const struct {
        const char* name;
        const char* text;
        bool ok;
        const char* line;  // expected log line, if any
    } cases[] = {
        {"complete", "<Connection Version=\"2\"><URL>https://h/x</URL><ConnectionCode>C1</ConnectionCode>"
                     "<GroupName>G</GroupName><GroupID>7</GroupID></Connection>",
         true, nullptr},
        {"other root, no group", "<Other><URL>https://h/x</URL><ConnectionCode>C1</ConnectionCode></Other>", true,
         nullptr},
        {"empty URL", "<Connection><URL/><ConnectionCode>C1</ConnectionCode></Connection>", false,
         "[Error]\t<Connection> URL tag is not found."},
        {"no connection code", "<Connection><URL>u</URL></Connection>", false,
         "[Error]\t<Connection> ConnectionCode tag is not found."},
        {"empty connection code", "<Connection><URL>u</URL><ConnectionCode></ConnectionCode></Connection>", false,
         "[Error]\t<Connection> ConnectionCode tag is not found."},
        {"not XML", "<Connection><URL>u</URL>", false, "[Error]\t<Connection> Cannot parse xml string."},
    };
    // Each case overwrites the same Connection.xml and loads it into a fresh record whose
    // GroupName is seeded with "stale".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRecord record;
        record.GroupName = "stale";
        EXPECT_EQ(LoadConnectionFile(record, Write("Connection.xml", c.text).string()), c.ok);
        // valid is set on success and on failure alike, and holds the load's result.
        EXPECT_EQ(record.valid, lx::OptionalBool(c.ok, true));
        EXPECT_FALSE(record.GroupName.isSet && record.GroupName.value == "stale");  // reset first
        if (c.line) {
            EXPECT_TRUE(Logged(c.line)) << LogText();
        }
    }

    // A single record is reused across the next loads to show which fields each load resets.
    ConnectionRecord record;
    LoadConnectionFile(record, Write("Connection.xml", cases[0].text).string());
    EXPECT_EQ(record.Version, lx::OptionalUnsigned(2, true));
    EXPECT_EQ(record.URL.value, "https://h/x");
    EXPECT_EQ(record.ConnectionCode.value, "C1");
    EXPECT_EQ(record.GroupName, lx::OptionalString("G", true));
    EXPECT_EQ(record.GroupID, lx::OptionalUnsigned(7, true));

    // The second case has no Version attribute and no group tags, so all three fields go back to
    // unset even though the first load had set them.
    LoadConnectionFile(record, Write("Connection.xml", cases[1].text).string());
    EXPECT_FALSE(record.GroupName.isSet);
    EXPECT_FALSE(record.GroupID.isSet);
    EXPECT_FALSE(record.Version.isSet);

    // Values read before the failure stay.
    LoadConnectionFile(record, Write("Connection.xml", cases[3].text).string());
    // The URL "u" is parsed before the missing ConnectionCode fails the load.
    EXPECT_EQ(record.URL, lx::OptionalString("u", true));

    const fs::path missing = root_ / "none.xml";
    // A missing file fails the load, and the Error line carries the full path.
    EXPECT_FALSE(LoadConnectionFile(record, missing.string()));
    EXPECT_TRUE(Logged("[Error]\t<Connection> File not found: " + missing.string())) << LogText();
}

TEST_F(RuntimeFiles, WriteConnectionFileRoundTripsAndSharesTheFile) {
    const fs::path path = root_ / "Connection.xml";
    // The arguments are the path, URL, connection code, group name and group ID. A group ID of 0
    // is still written as a tag and comes back set rather than unset.
    ASSERT_TRUE(WriteConnectionFile(path.c_str(), "https://server/api", "CODE-1", "Group A", 0));
    const std::string text = Read(path);
    EXPECT_TRUE(text.starts_with(kDeclaration)) << text;
    EXPECT_NE(text.find("<Connection Version=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<GroupID>0</GroupID>"), std::string::npos) << text;
    // The mode is 0666 so that other local users can write the file.
    EXPECT_EQ(ModeOf(path), 0666u);
    // Other programs may write the file but not its folder: it is rewritten where it stands.
    const ino_t before = InodeOf(path);
    ASSERT_TRUE(WriteConnectionFile(path.c_str(), "https://server/api", "CODE-1", "Group A", 0));
    EXPECT_EQ(InodeOf(path), before);

    // Loading the file back with LoadConnectionFile completes the round trip through both
    // functions.
    ConnectionRecord record;
    ASSERT_TRUE(LoadConnectionFile(record, path.string()));
    EXPECT_EQ(record.URL.value, "https://server/api");
    EXPECT_EQ(record.ConnectionCode.value, "CODE-1");
    EXPECT_EQ(record.GroupName.value, "Group A");
    EXPECT_EQ(record.GroupID, lx::OptionalUnsigned(0, true));
}

TEST_F(RuntimeFiles, ConnectionWriteFailuresAreReported) {
    // A null path or a null connection code makes the call return false. In the null-code case no
    // file is created.
    EXPECT_FALSE(WriteConnectionFile(nullptr, "u", "c", "g", 1));
    EXPECT_FALSE(WriteConnectionFile((root_ / "c.xml").c_str(), "u", nullptr, "g", 1));
    EXPECT_FALSE(fs::exists(root_ / "c.xml"));
    // A target inside a folder that does not exist also fails.
    EXPECT_FALSE(WriteConnectionFile((root_ / "missing" / "c.xml").c_str(), "u", "c", "g", 1));
    EXPECT_FALSE(WriteConnectionFile("/dev/full", "u", "c", "g", 1));  // every write fails there
    // Only the /dev/full failure is checked for its log line.
    EXPECT_NE(LogText().find("[Error]\t<Connection> Cannot write file: /dev/full"), std::string::npos) << LogText();
}

TEST_F(RuntimeFiles, ConfigFileCases) {
    // Config loading checks the file's ConnectionCode against this global value.
    GetConnectionRecord().ConnectionCode = "C1";
    const struct {
        const char* name;
        const char* text;
        bool ok;
        bool kept;         // the file is still there afterwards
        const char* line;  // expected log line
    } cases[] = {
        {"matching", "<Config Version=\"1\"><PCCode>PC9</PCCode><ConnectionCode>C1</ConnectionCode></Config>", true,
         true, "[Information]\t<Config> PCCode: PC9"},
        {"empty PC code, other root", "<Reg><PCCode/><ConnectionCode>C1</ConnectionCode></Reg>", true, true,
         "[Information]\t<Config> PCCode: "},
        {"other connection code", "<Config><PCCode>PC9</PCCode><ConnectionCode>C2</ConnectionCode></Config>", false,
         false, "[Warning]\t<Config> Connection code is different from Connection file."},
        {"no PC code", "<Config><ConnectionCode>C1</ConnectionCode></Config>", false, true,
         "[Warning]\t<Config> PCCode tag is not found."},
        {"no connection code", "<Config><PCCode>PC9</PCCode></Config>", false, true,
         "[Warning]\t<Config> ConnectionCode tag is not found."},
        {"not XML", "<Config>", false, true, "[Error]\t<Config> Cannot parse xml string."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Write("config.xml", c.text);
        ConfigRecord record;
        EXPECT_EQ(LoadConfigFile(record, path.string()), c.ok);
        EXPECT_EQ(fs::exists(path), c.kept);
        EXPECT_TRUE(Logged(c.line)) << LogText();
        // A successful load also logs a Load line with the path.
        if (c.ok) {
            EXPECT_TRUE(Logged("[Information]\t<Config> Load: " + path.string()));
        }
    }

    // A missing config file is logged only at Information level, as "No config".
    const fs::path missing = root_ / "gone.xml";
    ConfigRecord record;
    EXPECT_FALSE(LoadConfigFile(record, missing.string()));
    EXPECT_TRUE(Logged("[Information]\t<Config> No config: File not found: " + missing.string())) << LogText();
}

TEST_F(RuntimeFiles, WriteConfigFileReplacesTheFileWhole) {
    // The old text is 5000 bytes, longer than the new one, so any tail left over from the old file
    // would show up as "xxxx".
    const fs::path path = Write("config.xml", std::string(5000, 'x'));
    const ino_t before = InodeOf(path);
    ConfigRecord record;
    record.PCCode = "PC-42";
    record.ConnectionCode = "C1";
    ASSERT_TRUE(WriteConfigFile(record, path.string()));
    EXPECT_NE(InodeOf(path), before);  // a new file renamed over the old one
    // The replacement file gets 0666 as well.
    EXPECT_EQ(ModeOf(path), 0666u);
    for (const auto& entry : fs::directory_iterator(root_.path()))  // no temporary file left behind
        EXPECT_FALSE(entry.path().filename().string().starts_with("config.xml.")) << entry.path();
    const std::string text = Read(path);
    EXPECT_TRUE(text.starts_with(kDeclaration));
    EXPECT_EQ(text.find("xxxx"), std::string::npos);
    // A successful write logs Create with the path.
    EXPECT_TRUE(Logged("[Information]\t<Config> Create: " + path.string()));

    // The fixture cleared the global code in SetUp, so it is set here to let the load pass the
    // code check.
    GetConnectionRecord().ConnectionCode = "C1";
    ConfigRecord back;
    ASSERT_TRUE(LoadConfigFile(back, path.string()));
    EXPECT_EQ(back.PCCode, lx::OptionalString("PC-42", true));
    // The writer stamps Version 1, which the loader reads back as set.
    EXPECT_EQ(back.Version, lx::OptionalUnsigned(1, true));

    // Both targets make the write fail, and the Error line is matched only by its prefix.
    EXPECT_FALSE(WriteConfigFile(record, "/dev/full"));
    EXPECT_FALSE(WriteConfigFile(record, (root_ / "missing" / "config.xml").string()));
    EXPECT_NE(LogText().find("[Error]\t<Config> Cannot create file: "), std::string::npos) << LogText();
}

// What a kill during a replacement leaves is "<target>.XXXXXX"; only such a regular file of an
// owned target goes.
TEST_F(RuntimeFiles, KillLeftoversAreKnownByTheirTargetAndNothingElseGoes) {
    // A suffix is removed only if it is exactly six characters from mkstemp's alphabet and the
    // part before it is a target the predicate accepts.
    const fs::path folder = root_ / "sweep";
    fs::create_directories(folder);
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {"config.xml.Ab12Cd", true},   {"config.xml.zzzzzz", true},
        {"config.xml.Ab12C", false},   // five characters
        {"config.xml.Ab12Cde", false},  // seven
        {"config.xml.Ab-2Cd", false},  // not mkstemp's alphabet
        {"config.xml", false},         // the file itself
        {"other.xml.Ab12Cd", false},   // a target not owned
        {"xconfig.xml.Ab12Cd", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        Write("sweep/" + std::string(c.name), "x");
        if (c.removed) expected.push_back((folder / c.name).string());
    }
    fs::create_directory(folder / "config.xml.Folder");  // a folder and a link of the form stay
    // The link points at config.xml, a regular file written above, yet the link itself must stay.
    ASSERT_EQ(symlink((folder / "config.xml").c_str(), (folder / "config.xml.Linked").c_str()), 0);

    // The predicate receives the target name, the part before the six-character suffix. The result
    // lists the removed full paths in directory order, so both lists are sorted before they are
    // compared.
    std::vector<std::string> removed =
        RemoveTemporaryLeftovers(folder.string(), [](std::string_view target) { return target == "config.xml"; });
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder / "config.xml.Folder"));
    EXPECT_TRUE(fs::is_symlink(folder / "config.xml.Linked"));
    // A folder that does not exist gives an empty list, even when the predicate accepts every
    // target.
    EXPECT_TRUE(RemoveTemporaryLeftovers((root_ / "none").string(), [](std::string_view) { return true; }).empty());
}

// A profile name needs a product, "(digits)", "_LX_", a mode name that may be empty and a
// lowercase ".icc". A backup name needs a product and serial, "Adjustmentdata" and one or two
// digits. No name in the table passes both checks.
TEST_F(RuntimeFiles, TheAgentsOwnFileNames) {
    const struct {
        const char* name;
        bool profile;
        bool backup;
    } cases[] = {
        {"PX3301(12345678)_LX_sRGB.icc", true, false},
        {"PX3301(12345678)_LX_.icc", true, false},  // an empty mode name
        {"PX3301(12345678)_LX_CurrentColorMode.icc", true, false},
        {"(12345678)_LX_sRGB.icc", false, false},   // no product
        {"PX3301(12345678)_LX_sRGB.ICC", false, false},
        {"PX3301_LX_sRGB.icc", false, false},
        {"PX3301(12345678)_LX_sRGB.icc.bak", false, false},
        {"sRGB.icc", false, false},
        {"PX330112345678Adjustmentdata0", false, true},
        {"PX330112345678Adjustmentdata10", false, true},
        {"Adjustmentdata0", false, false},  // no monitor
        {"PX330112345678Adjustmentdata", false, false},
        {"PX330112345678Adjustmentdata123", false, false},
        {"PX330112345678Adjustmentdata1x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device::IsProfileFileName(c.name), c.profile) << c.name;
        EXPECT_EQ(device::IsAdjustmentDataFileName(c.name), c.backup) << c.name;
    }
}
