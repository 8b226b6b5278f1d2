// Proxy.xml with its encrypted password, checked against the openssl command line, and the
// running-exchange flag.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "lx/XML.h"
#include "lx/orvane/AgentFiles.h"
#include "base/AgentSettings.h"
#include "base/ProxyFile.h"

namespace fs = std::filesystem;
using namespace lx::orvane;

namespace {

// Renders each byte as two lower-case hex digits, high half first, so byte 0x4F gives 4f. A
// 32-byte key becomes the 64 digits that openssl -K expects for AES-256.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Runs openssl enc on the input, both passed through files in the temporary folder.
std::string OpenSsl(const fs::path& folder, const std::string& input, bool decrypt) {
    const fs::path in = folder / "openssl.in", out = folder / "openssl.out";
    { std::ofstream(in, std::ios::binary) << input << (decrypt ? "\n" : ""); }
    // Encrypts or decrypts with AES-256-ECB under the key currently held in the global settings,
    // reading or writing Base64 on a single line. stderr is discarded, so only the exit status
    // signals failure.
    const std::string command = "openssl enc -aes-256-ecb " + std::string(decrypt ? "-d " : "") + "-K " +
                                Hex(GetAgentSettings().FileCipherKey.value) + " -base64 -A -in '" + in.string() +
                                "' -out '" + out.string() + "' 2>/dev/null";
    // A marker string stands for failure, so a broken openssl run shows up as an ordinary mismatch
    // in the test that compares the result.
    if (std::system(command.c_str()) != 0) return "<openssl failed>";
    std::ifstream file(out, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class RuntimeProxy : public lxtest::RuntimeTest {
protected:
    void TearDown() override {
        // The settings record is global and KeyFromTheSettingsFileIsUsed replaces its key.
        // Resetting it after every test keeps later encryptions on the built-in key.
        ResetAgentSettings(GetAgentSettings());
        lxtest::RuntimeTest::TearDown();
    }
    // Uses the same settings key as the code under test, so any disagreement about cipher, mode or
    // padding fails the comparison.
    std::string Encrypted(const std::string& plaintext) { return OpenSsl(root_.path(), plaintext, false); }
    fs::path ProxyFile(const std::string& children) {
        return Write("Proxy.xml", "<Proxy Version=\"1\">" + children + "</Proxy>");
    }
};

// Appended after each plaintext. The cases expect the loader to drop the last 32 characters:
// pa55-word plus the filler gives pa55-word, and the filler alone gives an empty, set password.
const std::string kFiller = "0123456789ABCDEFGHIJKLMNOPQRSTUV";  // 32 characters

}  // namespace

TEST_F(RuntimeProxy, ProxyFileCases) {
    const std::string secret = "pa55-word";
    const struct {
        const char* name;
        std::string children;
        const char* password;  // nullptr: flag off
        const char* firstLine;
        const char* secondLine;
    } cases[] = {
        {"host, port, credentials",
         "<Host>proxy.lan</Host><Port>8080</Port><Username>u</Username><EncryptedPassword>" +
             Encrypted(secret + kFiller) + "</EncryptedPassword>",
         "pa55-word", "[Information]\t<Proxy> http://proxy.lan:8080", "[Information]\t<Proxy> Credentials have been set."},
        {"no user name", "<Host>proxy.lan</Host><Port>8080</Port>", nullptr, "[Information]\t<Proxy> http://proxy.lan:8080",
         "[Information]\t<Proxy> No proxy credentials setting."},
        {"plaintext of exactly 32 characters",
         "<Host>h</Host><Port>3128</Port><Username>u</Username><EncryptedPassword>" + Encrypted(kFiller) +
             "</EncryptedPassword>",
         "", "[Information]\t<Proxy> http://h:3128", "[Information]\t<Proxy> No proxy credentials setting."},
        {"password that is not Base64",
         "<Host>h</Host><Port>3128</Port><Username>u</Username><EncryptedPassword>@@not base64@@</EncryptedPassword>",
         nullptr, "[Information]\t<Proxy> http://h:3128", "[Information]\t<Proxy> No proxy credentials setting."},
        {"port 0", "<Host>h</Host><Port>0</Port>", nullptr, "[Information]\t<Proxy> No proxy setting.", nullptr},
        {"port 65536", "<Host>h</Host><Port>65536</Port>", nullptr, "[Information]\t<Proxy> http://h:65536", nullptr},
        {"port not a number", "<Host>h</Host><Port>x</Port>", nullptr, "[Information]\t<Proxy> No proxy setting.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyRecord record;
        // Every case in the table loads successfully, even when the port or the password is
        // unusable. Only an unreadable file returns false.
        EXPECT_TRUE(LoadProxyFile(record, ProxyFile(c.children).string()));
        // The flag must match the table exactly: set for a decodable password, even an empty one,
        // and clear otherwise.
        EXPECT_EQ(record.Password.isSet, c.password != nullptr);
        if (c.password) {
            EXPECT_EQ(record.Password.value, c.password);
        }
        EXPECT_TRUE(Logged(c.firstLine)) << LogText();
        if (c.secondLine) {
            EXPECT_TRUE(Logged(c.secondLine)) << LogText();
        }
    }
    EXPECT_EQ(LogText().find(secret), std::string::npos);  // the password never reaches the log
}

TEST_F(RuntimeProxy, PortKeepsItsFullValueForTheSessionToCut) {
    ProxyRecord record;
    // 65537 is kept whole with its flag on. The cast then shows that a 16-bit consumer would see
    // 65537 - 65536 = 1.
    ASSERT_TRUE(LoadProxyFile(record, ProxyFile("<Host>h</Host><Port>65537</Port>").string()));
    EXPECT_EQ(record.Port, lx::OptionalUnsigned(65537, true));
    EXPECT_EQ(static_cast<uint16_t>(record.Port.value), 1);
}

TEST_F(RuntimeProxy, UnreadableFilesNameNoProxy) {
    // A missing file and a file whose root element never closes both fail to load and report no
    // proxy.
    for (const fs::path& path : {root_ / "none.xml", Write("Proxy.xml", "<Proxy><Host>h</Host>")}) {
        SCOPED_TRACE(path.string());
        ProxyRecord record;
        EXPECT_FALSE(LoadProxyFile(record, path.string()));
        EXPECT_TRUE(Logged("[Information]\t<Proxy> No proxy setting."));
    }
}

TEST_F(RuntimeProxy, KeyFromTheSettingsFileIsUsed) {
    Write("detail.xml", "<D><FileCipherKey>abcdefghijklmnopqrstuvwxyz012345</FileCipherKey></D>");
    // Loading a settings file with a 32-character key replaces the global key. Encrypted and
    // DecryptProxyPassword both read that key, so success shows the new key was used, and dropping
    // the 32-character filler leaves other.
    LoadDetailConfigFile(GetAgentSettings(), (root_ / "detail.xml").string());
    ASSERT_EQ(GetAgentSettings().FileCipherKey.value, "abcdefghijklmnopqrstuvwxyz012345");
    std::string password;
    ASSERT_TRUE(DecryptProxyPassword(Encrypted("other" + kFiller), password));
    EXPECT_EQ(password, "other");
}

TEST_F(RuntimeProxy, WriteProxyFileRoundTrips) {
    const fs::path path = root_ / "Proxy.xml";
    ASSERT_TRUE(WriteProxyFile(path.c_str(), "proxy.example", 8080, "alice", "s3cret!"));
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u);  // not shared with other users

    ProxyRecord record;
    ASSERT_TRUE(LoadProxyFile(record, path.string()));
    EXPECT_EQ(record.Host.value, "proxy.example");
    EXPECT_EQ(record.Port.value, 8080u);
    EXPECT_EQ(record.Username.value, "alice");
    EXPECT_EQ(record.Password, lx::OptionalString("s3cret!", true));

    // An independent decryption sees the password and 32 printable characters after it.
    lx::XMLDocument document;
    ASSERT_TRUE(document.Parse(Read(path)));
    std::string encrypted;
    // The ciphertext is taken from the XML directly, so the check below does not rely on
    // LoadProxyFile.
    document.RootElement().GetChildText("EncryptedPassword", encrypted);
    const std::string plain = OpenSsl(root_.path(), encrypted, true);
    // openssl strips the block padding, leaving the 7 bytes of s3cret! followed by 32 filler
    // characters, 39 in all.
    ASSERT_EQ(plain.size(), 7u + 32u) << plain;
    EXPECT_TRUE(plain.starts_with("s3cret!"));
    // Each filler character must be printable ASCII other than space, that is 0x21 to 0x7E.
    for (char c : plain.substr(7)) EXPECT_TRUE(c > ' ' && c < 127) << int(c);
    EXPECT_EQ(LogText().find("s3cret!"), std::string::npos);
}

TEST_F(RuntimeProxy, WriteProxyFileSkipsWhatIsNotGiven) {
    const fs::path path = root_ / "Proxy.xml";
    // Port 0 and a null user name and password each leave their element out of the file.
    ASSERT_TRUE(WriteProxyFile(path.c_str(), "h", 0, nullptr, nullptr));
    const std::string text = Read(path);
    EXPECT_NE(text.find("<Host>h</Host>"), std::string::npos);
    EXPECT_EQ(text.find("<Port>"), std::string::npos);
    EXPECT_EQ(text.find("Username"), std::string::npos);
    EXPECT_EQ(text.find("EncryptedPassword"), std::string::npos);

    EXPECT_TRUE(WriteProxyFile(nullptr, "h", 1, "u", "p"));  // no file asked for
    // Writes to /dev/full fail with no space left, so a failed write must be reported as false.
    EXPECT_FALSE(WriteProxyFile("/dev/full", "h", 1, "u", "p"));
    EXPECT_FALSE(WriteProxyFile((root_ / "missing" / "Proxy.xml").c_str(), "h", 1, "u", "p"));
}

TEST_F(RuntimeProxy, RunningSessionFlagIsSharedAcrossThreads) {
    EXPECT_FALSE(GetRunningClientSession());
    // Setting the flag on another thread and reading it after join shows one shared value. The
    // test ends with the flag false, so later tests start from false.
    std::thread([] { SetRunningClientSession(true); }).join();
    EXPECT_TRUE(GetRunningClientSession());
    SetRunningClientSession(false);
    EXPECT_FALSE(GetRunningClientSession());
}
