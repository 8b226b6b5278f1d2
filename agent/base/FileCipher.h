#pragma once
// The cipher of the agent's shared files (the proxy password, the adjustment-data backups):
// AES-256-ECB under the FileCipherKey setting.
#include <Poco/Crypto/Cipher.h>

namespace lx::orvane {

// A new cipher under the current key. Throws Poco::InvalidArgumentException when the key is not
// 32 bytes long, and what POCO throws when it cannot make the cipher. The key is never logged.
Poco::Crypto::Cipher::Ptr FileCipher();

}  // namespace lx::orvane
