/*
 * Builds a new AES-256-ECB cipher from the FileCipherKey setting at each call and refuses any key
 * that is not 32 bytes.
 */
#include "base/FileCipher.h"

#include <string>

#include <Poco/Crypto/CipherFactory.h>
#include <Poco/Crypto/CipherKey.h>
#include <Poco/Exception.h>

#include "base/AgentSettings.h"

namespace lx::orvane {

Poco::Crypto::Cipher::Ptr FileCipher() {
    const std::string& key = GetAgentSettings().FileCipherKey.value;
    if (key.size() != kFileCipherKeyLength) throw Poco::InvalidArgumentException("The file cipher key is not 32 bytes.");
    // Each key character becomes one key byte; the IV is empty because ECB takes none.
    Poco::Crypto::CipherKey cipherKey("aes-256-ecb", Poco::Crypto::CipherKey::ByteVec(key.begin(), key.end()),
                                      Poco::Crypto::CipherKey::ByteVec());
    return Poco::Crypto::CipherFactory::defaultFactory().createCipher(cipherKey);
}

}  // namespace lx::orvane
