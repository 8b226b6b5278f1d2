#pragma once
// A self-signed certificate for "localhost" and 127.0.0.1, made at test time.
#include <filesystem>
#include <string>

namespace lxtest::server {

struct TestCertificate {
    std::string certificateFile;  // PEM certificate (also usable as a CA file)
    std::string keyFile;          // PEM private key (mode 0600)
    std::string hashedFolder;     // a CA folder holding the certificate under its subject-hash name

    // Makes a new key and certificate in `folder` (which must exist). Throws std::runtime_error.
    static TestCertificate Create(const std::filesystem::path& folder, const std::string& commonName = "localhost");
};

}  // namespace lxtest::server
