#include "exchange/DebugText.h"

#include "lx/orvane/Logger.h"

namespace lx::orvane {

void LogDebugDocument(const std::string& prefix, const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        if (c == '\0' || static_cast<unsigned char>(c) == 0xFF) c = '?';
    }
    Poco::LogStream& log = GetLogStream();
    log.debug() << prefix << safe << std::endl;
    if (!log) log.clear();
}

}  // namespace lx::orvane
