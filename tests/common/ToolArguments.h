#pragma once
// Command-line reading shared by the test programs (lx_local_server, lx_check_connection).
#include <cerrno>
#include <cstdlib>
#include <string>

namespace lxtest {

// A decimal number of digits only, at most max; false (value unspecified) otherwise.
inline bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return errno == 0 && value <= max;
}

}  // namespace lxtest
