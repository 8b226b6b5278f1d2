/*
 * Creates a throwaway self-signed certificate and key on disk for HTTPS tests. Create generates an
 * EC P-256 key and builds a version-3 X.509 certificate that is its own issuer and is marked as a
 * CA. It signs the certificate with SHA-256 and writes the certificate and key as PEM files into
 * the given folder. It also copies the certificate into a "ca" subfolder under the subject-hash
 * file name that OpenSSL looks up, so a client can use either the file or the folder as its trust
 * location. Each OpenSSL handle is held in a unique_ptr with a matching free functor, and a
 * failing step throws std::runtime_error prefixed with "test certificate: ".
 */
#include "lxtest/server/TestCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace lxtest::server {

namespace {

struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };
struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct ExtFree { void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); } };

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("test certificate: " + what);
}

// The certificate is both issuer and subject in the context, so the "hash" subject key identifier
// is computed from its own public key. That key must therefore be set before this is called, as
// Create does.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtFree> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || !X509_add_ext(cert, ext.get(), -1)) Fail(std::string("extension ") + value);
}

// The PEM text a writer puts into a memory buffer.
template <typename Writer>
std::string Pem(Writer write) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // A BIO that cannot be made, or a writer that returns false, throws.
    if (!bio || !write(bio.get())) Fail("PEM encoding");
    char* data = nullptr;
    // The buffer of a memory BIO is not null-terminated, so the returned length bounds the copy.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Writes the whole text to a new file, checking every write and the close.
void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    // O_TRUNC replaces an existing file. The mode applies only when the file is created, so an
    // existing file keeps its old permissions.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) Fail("cannot create " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        // A zero or failed write ends with an exception. errno is saved first because close may
        // overwrite it.
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            Fail("cannot write " + path + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) Fail("cannot close " + path + ": " + std::strerror(errno));
}

}  // namespace

TestCertificate TestCertificate::Create(const std::filesystem::path& folder, const std::string& commonName) {
    // EC P-256 keys are made in well under a millisecond, which keeps every HTTPS test cheap.
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (!key) Fail("key generation");
    std::unique_ptr<X509, CertFree> cert(X509_new());
    // The version value 2 stands for X.509 v3, which the extensions added below require.
    if (!cert || !X509_set_version(cert.get(), 2)) Fail("certificate object");

    unsigned char serial[8];
    if (RAND_bytes(serial, sizeof serial) != 1) Fail("serial number");
    // The eight random bytes are packed big-endian into one integer. Clearing the top bit keeps
    // the serial positive in its signed DER encoding.
    serial[0] &= 0x7f;
    std::uint64_t serialValue = 0;
    for (unsigned char b : serial) serialValue = (serialValue << 8) | b;
    if (!ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serialValue)) Fail("serial number");

    // The certificate is valid from one hour in the past until two days ahead, so a client whose
    // clock is slightly behind still accepts it.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 24 * 3600))
        Fail("validity");
    if (!X509_set_pubkey(cert.get(), key.get())) Fail("public key");
    // Subject and issuer share one name, which makes the certificate self-signed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) ||
        !X509_set_issuer_name(cert.get(), name))
        Fail("subject");
    // CA:TRUE together with keyCertSign lets this certificate serve as its own trust anchor when a
    // client loads it as a CA.
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_subject_key_identifier, "hash");
    // The SAN lists the common name as a DNS name and the loopback address, so a connection to
    // either one matches.
    const std::string san = "DNS:" + commonName + ",IP:127.0.0.1";
    AddExtension(cert.get(), NID_subject_alt_name, san.c_str());
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) Fail("signature");

    const std::string certPem = Pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()) == 1; });
    const std::string keyPem = Pem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });

    TestCertificate out;
    out.certificateFile = (folder / "server-cert.pem").string();
    out.keyFile = (folder / "server-key.pem").string();
    out.hashedFolder = (folder / "ca").string();
    // The key is written with owner-only permissions.
    WriteFile(out.keyFile, keyPem, 0600);
    WriteFile(out.certificateFile, certPem, 0644);

    std::error_code ec;
    std::filesystem::create_directories(out.hashedFolder, ec);
    if (ec) Fail("cannot create " + out.hashedFolder + ": " + ec.message());
    char hashName[16];
    // The subject hash is written as eight hex digits plus ".0", the name looked up in a hashed CA
    // directory. Ten characters and a terminator fit in the 16 bytes.
    std::snprintf(hashName, sizeof hashName, "%08lx.0", X509_subject_name_hash(cert.get()));
    WriteFile((std::filesystem::path(out.hashedFolder) / hashName).string(), certPem, 0644);
    return out;
}

}  // namespace lxtest::server
