#pragma once
// The client TLS contexts of the process: one per distinct verification mode and CA location,
// built on first use and kept, so that an exchange does not load the CA certificates again.
#include <string>

#include <Poco/Net/Context.h>

namespace lx::orvane {

// The client context for `verify` and `caLocation` (a CA file, a hashed CA folder, or "" for
// none; the system's default CAs are always loaded), with the agent's cipher list and no
// certificate handler. A context is built anew when its CA file or folder, or the system's
// default CA file, has changed on disk since (another file, size or modification time), so a
// new setting or a new file takes effect at the next exchange. Throws Poco::Exception when the
// CA location cannot be loaded; nothing is kept then. Safe to call from any thread.
Poco::Net::Context::Ptr ClientTlsContext(bool verify, const std::string& caLocation);

}  // namespace lx::orvane
