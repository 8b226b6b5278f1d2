/*
 * Writes a document to the debug log with NUL and 0xFF bytes shown as '?', and with carriage
 * returns left out on request.
 */
#include "exchange/DebugText.h"

#include "lx/orvane/Logger.h"

namespace lx::orvane {

void LogDebugDocument(const std::string& prefix, const std::string& text, bool dropCarriageReturns) {
    Poco::LogStream& log = GetLogStream();
    // Checked before debug() is taken, so below the debug level nothing is written.
    if (!Poco::Logger::root().debug()) return;
    std::ostream& out = log.debug();
    out << prefix;
    // The text goes out in runs between the bytes that are replaced or dropped.
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* at = run; at < end; ++at) {
        const bool replaced = *at == '\0' || static_cast<unsigned char>(*at) == 0xFF;
        // A dropped \r only ends the run; no '?' takes its place.
        if (!replaced && !(dropCarriageReturns && *at == '\r')) continue;
        out.write(run, at - run);
        if (replaced) out.put('?');
        run = at + 1;
    }
    out.write(run, end - run);
    out << std::endl;
    if (!log) log.clear();
}

}  // namespace lx::orvane
