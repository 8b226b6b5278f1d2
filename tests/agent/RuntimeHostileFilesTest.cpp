// The agent's files against what a local user or a crash can leave in their place: FIFOs,
// devices, folders and oversized files where a file is read, a write cut short by a file-size
// limit, and texts with control bytes on their way to the log.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "RuntimeFixture.h"
#include "lx/orvane/AgentFiles.h"
#include "base/AgentSettings.h"
#include "base/ConnectionFiles.h"
#include "base/LogLine.h"
#include "base/ProxyFile.h"
#include "base/TextFile.h"

namespace fs = std::filesystem;
using namespace lx::orvane;

namespace {

// The PC-code case sets the global connection code, so TearDown clears it again.
class RuntimeHostileFiles : public lxtest::RuntimeTest {
protected:
    void TearDown() override {
        GetConnectionRecord() = ConnectionRecord();
        lxtest::RuntimeTest::TearDown();
    }

    // Each kind of thing that can stand where a file is read.
    struct Planted {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* failure;  // the start of the reader's failure text
    };
    // For the first three kinds the reader fails at open with "Cannot open file". For the file one
    // byte past kMaxTextFileBytes it fails with "Cannot read file", and that file uses no disk
    // space.
    static std::vector<Planted> PlantedKinds() {
        return {
            {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "Cannot open file"},
            {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "Cannot open file"},
            {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Cannot open file"},
            {"file past the size bound",
             [](const fs::path& p) {
                 std::FILE* f = std::fopen(p.c_str(), "w");
                 ASSERT_NE(f, nullptr);
                 ASSERT_EQ(ftruncate(fileno(f), static_cast<off_t>(kMaxTextFileBytes) + 1), 0);  // a hole
                 std::fclose(f);
             },
             "Cannot read file"},
        };
    }
};

// Runs the read and returns the Poco exception's display text, or an empty string if nothing is
// thrown. Other exception types propagate.
std::string ReadFailure(const std::function<void()>& read) {
    try {
        read();
    } catch (const Poco::Exception& e) {
        return e.displayText();
    }
    return "";
}

TEST_F(RuntimeHostileFiles, OnlyABoundedRegularFileIsRead) {
    for (const Planted& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.name);
        // Every kind is planted at the same path and removed afterwards, so the next kind starts
        // clean.
        const fs::path path = root_ / "planted";
        kind.make(path);
        const std::string failure = ReadFailure([&] { ReadTextFile(path.string()); });
        // The expected text is the kind's failure text, then ": ", then the path.
        EXPECT_TRUE(failure.starts_with(std::string(kind.failure) + ": " + path.string())) << failure;
        fs::remove(path);
    }
    const fs::path exact = Write("exact", std::string(100, 'a'));
    EXPECT_EQ(ReadTextFile(exact.string()), std::string(100, 'a'));
    // ReadFileStart returns at most the bytes asked for. Asking for 40 of the 100 gives 40, and
    // asking for 400 gives all 100.
    EXPECT_EQ(ReadFileStart(exact.string(), 40), std::string(40, 'a'));
    EXPECT_EQ(ReadFileStart(exact.string(), 400), std::string(100, 'a'));
    EXPECT_TRUE(ReadFailure([&] { ReadTextFile((root_ / "none").string()); }).starts_with("File not found"));
}

// Every loader of a file the agent reads refuses what is planted with its own line and goes on.
TEST_F(RuntimeHostileFiles, EveryLoaderTakesAPlantedFileForABrokenOne) {
    // Each loader is given a FIFO. Connection and config fail with an Error line, proxy falls back
    // to "No proxy setting", and the settings loader keeps its defaults, logs at Debug and returns
    // true.
    const struct Loader {
        const char* name;
        std::function<bool(const std::string&)> load;
        bool loaded;  // the settings keep their defaults and count as loaded
        const char* line;
    } loaders[] = {
        {"connection", [](const std::string& p) { ConnectionRecord r; return LoadConnectionFile(r, p); }, false,
         "[Error]\t<Connection> Cannot open file: "},
        {"config", [](const std::string& p) { ConfigRecord r; return LoadConfigFile(r, p); }, false,
         "[Error]\t<Config> Cannot open file: "},
        {"proxy", [](const std::string& p) { ProxyRecord r; return LoadProxyFile(r, p); }, false,
         "[Information]\t<Proxy> No proxy setting."},
        {"settings", [](const std::string& p) { AgentSettings s; return LoadDetailConfigFile(s, p); }, true,
         "[Debug]\t<DetailConfig> Cannot open file: "},
    };
    for (const Loader& loader : loaders) {
        SCOPED_TRACE(loader.name);
        const fs::path path = root_ / "planted.xml";
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        EXPECT_EQ(loader.load(path.string()), loader.loaded);
        const std::string line = loader.line;
        // A line ending in ": " is completed with the path and ": not a regular file". The proxy
        // line is matched exactly as written.
        EXPECT_TRUE(Logged(line.ends_with(": ") ? line + path.string() + ": not a regular file" : line)) << LogText();
        fs::remove(path);
    }
}

// A file-size limit stands for a full disk: the write fails past the point where the old code
// had already truncated the file.
using lxtest::FileSizeLimit;

TEST_F(RuntimeHostileFiles, AWriteCutShortLeavesTheOldTextNeverAnEmptyFile) {
    ConfigRecord record;
    record.PCCode = "PC-1";
    record.ConnectionCode = "C1";
    const fs::path config = root_ / "config.xml";
    // Both files first get a valid text, which the failed writes below must leave untouched.
    ASSERT_TRUE(WriteConfigFile(record, config.string()));
    const std::string old = Read(config);
    const fs::path connection = root_ / "Connection.xml";
    ASSERT_TRUE(WriteConnectionFile(connection.c_str(), "http://a", "C1", "G", 1));
    const std::string oldConnection = Read(connection);

    // A 4000-byte PC code makes the new text larger than the 1024-byte limit, so the write fails
    // partway through.
    record.PCCode = std::string(4000, 'P');
    {
        // The limit ends with this block, so the later write has room.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(WriteConfigFile(record, config.string()));
        EXPECT_FALSE(WriteConnectionFile(connection.c_str(), std::string(4000, 'u').c_str(), "C1", "G", 1));
    }
    EXPECT_EQ(Read(config), old);
    EXPECT_EQ(Read(connection), oldConnection);
    // The failed config write must also leave no temporary config.xml.* file behind.
    for (const auto& entry : fs::directory_iterator(root_.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("config.xml.")) << entry.path();

    // Once the limit is lifted, the same record is written in full and the file keeps mode 0666.
    ASSERT_TRUE(WriteConfigFile(record, config.string()));
    EXPECT_NE(Read(config).find(record.PCCode.value), std::string::npos);
    struct stat status {};
    ASSERT_EQ(stat(config.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
}

// OneLineText drops CR and LF, and replaces tabs, ESC, BEL, DEL, bytes that begin no character and
// the listed encoded code points with "?". Valid multi-byte characters and the neighbouring code
// points in the last case pass through unchanged.
TEST_F(RuntimeHostileFiles, OutsideTextsAreOneLineInTheLog) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain text", "plain text"},
        {"a\r\nb\nc\rd", "abcd"},
        {"esc\x1b[2Jbell\a", "esc?[2Jbell?"},
        {"tab\tdel\x7f", "tab?del?"},
        {"\xC3\xA9 stays", "\xC3\xA9 stays"},
        {"bytes that begin no character: \xFF\xC3" "x", "bytes that begin no character: ??x"},
        {"a surrogate \xED\xA0\x80, U+FFFE \xEF\xBF\xBE, U+FFFF \xEF\xBF\xBF", "a surrogate ?, U+FFFE ?, U+FFFF ?"},
        {"abc\xE2\x80\xAEgpj.exe", "abc?gpj.exe"},
        {"embeddings \xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD, isolates \xE2\x81\xA6\xE2\x81\xA9",
         "embeddings ????, isolates ??"},
        {"their neighbours \xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA stay",
         "their neighbours \xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA stay"},
    };
    for (const auto& c : cases) EXPECT_EQ(OneLineText(c.in), c.out) << c.in;

    // A stored PC code that imitates a line of the agent stays inside its own line.
    GetConnectionRecord().ConnectionCode = "C1";
    // After its CRLF, the PC code holds text shaped like a full log line, followed by an ESC
    // sequence.
    Write("config.xml", "<Config Version=\"1\"><PCCode>PC\r\n2026-01-01 00:00:00.000+0000\t[Error]\t&lt;Config&gt; forged"
                        "\x1b[0m</PCCode><ConnectionCode>C1</ConnectionCode></Config>");
    ConfigRecord record;
    EXPECT_TRUE(LoadConfigFile(record, (root_ / "config.xml").string()));
    // If the forged text had started a new log line, it would be counted twice, so it must appear
    // exactly once.
    int forged = 0;
    for (const std::string& line : LogLines()) forged += line.find("forged") != std::string::npos;
    EXPECT_EQ(forged, 1);
    EXPECT_TRUE(Logged("[Information]\t<Config> PCCode: PC2026-01-01 00:00:00.000+0000?[Error]?<Config> forged?[0m"))
        << LogText();
}

}  // namespace
