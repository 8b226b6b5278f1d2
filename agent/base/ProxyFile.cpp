/*
 * Reads and writes the proxy file: a Proxy element with a Version attribute and Host, Port,
 * Username and EncryptedPassword children. LoadProxyFile resets a record, has ReadProxy fill it
 * and logs what it found; WriteProxyFile builds a record from its arguments and prints it as XML.
 * A stored password is the password plus 32 random printable characters, encrypted through
 * FileCipher and Base64-encoded; decryption cuts those characters off again.
 */
#include "base/ProxyFile.h"

#include <openssl/rand.h>

#include <atomic>
#include <vector>

#include <Poco/Crypto/Cipher.h>
#include <Poco/Exception.h>

#include "lx/XML.h"
#include "lx/orvane/AgentFiles.h"
#include "lx/orvane/Logger.h"
#include "base/AgentSettings.h"
#include "base/FileCipher.h"
#include "base/LogLine.h"
#include "base/TextFile.h"

namespace lx::orvane {
namespace {

const char kProxyTag[] = "<Proxy> ";
// Both sides must agree on this count: encryption appends it and decryption removes it.
const size_t kFillerLength = 32;

std::atomic<bool> runningClientSession{false};

// Sets only the fields the file contains; the others keep the record's values. Throws
// Poco::Exception when the text is not XML or has no root; ReadTextFile throws for a missing,
// oversized or unreadable file.
void ReadProxy(ProxyRecord& record, const std::string& path) {
    lx::XMLDocument document;
    if (!document.Parse(ReadTextFile(path))) throw Poco::Exception("Cannot parse xml string.");
    lx::XMLElement root = document.RootElement();
    if (root.IsNull()) throw Poco::Exception("Cannot parse xml string.");

    uint32_t version = record.Version.value;
    if (!root.GetAttributeUnsigned("Version", version).IsNull()) record.Version = version;
    if (!root.GetChildText("Host", record.Host.value).IsNull()) record.Host.isSet = true;
    uint32_t port = 0;
    if (!root.GetChild("Port").GetUnsigned(port).IsNull()) record.Port = port;
    if (!root.GetChildText("Username", record.Username.value).IsNull()) record.Username.isSet = true;
    std::string encrypted;
    root.GetChildText("EncryptedPassword", encrypted);

    // Decrypts only when both a username and an encrypted text are present; a failed decryption
    // leaves Password unset and does not fail the load.
    if (!record.Username.value.empty() && !encrypted.empty()) {
        std::string password;
        if (DecryptProxyPassword(encrypted, password)) record.Password = password;
    }
}

}  // namespace

ProxyRecord& GetProxyRecord() {
    static ProxyRecord record;
    return record;
}

bool LoadProxyFile(ProxyRecord& record, const std::string& path) {
    record = ProxyRecord();
    try {
        ReadProxy(record, path);
    } catch (const std::exception&) {
        GetLogStream().information() << kProxyTag << "No proxy setting." << std::endl;
        return false;
    }
    Poco::LogStream& log = GetLogStream();
    // A proxy is reported only with both a host and a nonzero port; the host goes through
    // OneLineText so that the file's text cannot split a log line, and the password is never
    // written.
    if (!record.Host.value.empty() && record.Port.value != 0) {
        log.information() << kProxyTag << "http://" << OneLineText(record.Host.value) << ":" << record.Port.value << std::endl;
        bool credentials = !record.Username.value.empty() && !record.Password.value.empty();
        log.information() << kProxyTag << (credentials ? "Credentials have been set." : "No proxy credentials setting.")
                          << std::endl;
    } else {
        log.information() << kProxyTag << "No proxy setting." << std::endl;
    }
    return true;
}

bool DecryptProxyPassword(const std::string& encrypted, std::string& password) {
    try {
        // For the password "abc" the plaintext has 35 characters; removing the last 32 gives
        // "abc". A plaintext of 32 or fewer leaves `password` untouched and still returns true.
        std::string plain = FileCipher()->decryptString(encrypted, Poco::Crypto::Cipher::ENC_BASE64_NO_LF);
        if (plain.size() > kFillerLength) password = plain.substr(0, plain.size() - kFillerLength);
        return true;
    } catch (const Poco::Exception& e) {
        // The message names what failed (Base64, padding, key); it never carries the key or text.
        GetLogStream().information() << kProxyTag << e.displayText() << std::endl;
    } catch (const std::exception& e) {
        GetLogStream().information() << kProxyTag << e.what() << std::endl;
    }
    return false;
}

std::string EncryptProxyPassword(const std::string& password) {
    unsigned char random[kFillerLength];
    if (RAND_bytes(random, sizeof random) != 1) throw Poco::Exception("No random bytes for the proxy password.");
    std::string plain = password;
    // byte % 94 lies from 0 to 93, so each character lies from '!' to '~'; a byte of 200 gives 12,
    // which is '-'.
    for (unsigned char byte : random) plain += static_cast<char>('!' + byte % 94);  // printable, no blank
    return FileCipher()->encryptString(plain, Poco::Crypto::Cipher::ENC_BASE64_NO_LF);
}

// Null strings and a zero port leave those fields unset, so they are left out of the file; Version
// is written from the record's default.
bool WriteProxyFile(const char* path, const char* host, unsigned port, const char* username, const char* password) {
    ProxyRecord record;
    if (host) record.Host = host;
    if (port != 0) record.Port = port;
    if (username) record.Username = username;
    if (password) record.Password = password;
    if (!path) return true;  // nothing to write to; the record alone was asked for
    try {
        lx::XMLDocument document;
        lx::XMLElement root = document.AddRootElement("Proxy");
        root.SetAttributeUnsigned("Version", record.Version.value);
        root.AddChildOptionalText("Host", record.Host);
        root.AddChildOptionalUnsigned("Port", record.Port);
        root.AddChildOptionalText("Username", record.Username);
        // EncryptProxyPassword throws when no random bytes are available, which lands in the catch
        // below and returns false.
        if (record.Password.isSet) root.AddChildText("EncryptedPassword", EncryptProxyPassword(record.Password.value));
        const std::string text = document.Print(true);
        WriteTextFile(path, text, 0600);
        return true;
    } catch (const std::exception&) {
        LogCurrentFailure(kProxyTag);
    }
    return false;
}

void SetRunningClientSession(bool running) { runningClientSession.store(running); }

bool GetRunningClientSession() { return runningClientSession.load(); }

}  // namespace lx::orvane
