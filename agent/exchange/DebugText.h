#pragma once
// Debug lines that carry whole documents: request documents and received bodies.
#include <string>

namespace lx::orvane {

// Writes prefix + text at debug level. Bytes that the log stream would take for its end of file
// (0xFF) or that end a C string (NUL) are written as '?', so that a binary or malformed body
// can never put the thread's log stream out of action; the stream's state is restored after.
// With dropCarriageReturns, "\r" bytes are left out. Below the debug level nothing is copied or
// written.
void LogDebugDocument(const std::string& prefix, const std::string& text, bool dropCarriageReturns = false);

}  // namespace lx::orvane
