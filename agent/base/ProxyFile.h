#pragma once
// Proxy.xml: the HTTP proxy that the agent reaches its server through, with the password stored
// encrypted (AES-256-ECB under FileCipherKey, then Base64). Read once, on the first tick.
#include <string>

#include "lx/Optional.h"

namespace lx::orvane {

struct ProxyRecord {
    lx::OptionalUnsigned Version{1, false};
    lx::OptionalString Host;
    // The HTTP session takes the low 16 bits.
    lx::OptionalUnsigned Port{0, false};
    lx::OptionalString Username;
    // Decrypted; never logged.
    lx::OptionalString Password;
};

ProxyRecord& GetProxyRecord();

// True when the file was read, whether or not it names a proxy.
bool LoadProxyFile(ProxyRecord& record, const std::string& path);

// Decrypts an EncryptedPassword text. True when it could be decrypted; the password is written
// only then, and only when the plaintext is longer than its 32 trailing filler characters.
bool DecryptProxyPassword(const std::string& encrypted, std::string& password);

// The EncryptedPassword text for a password: the password and 32 random printable characters,
// encrypted and Base64-encoded without line breaks. Throws on failure.
std::string EncryptProxyPassword(const std::string& password);

}  // namespace lx::orvane
