/*
 * Copies a profile library's text result into a caller's buffer under the two size contracts. The
 * name contract reports the size including the NUL, and the data contract reports 0 for an empty
 * text and pads the buffer with NULs.
 */
#include "HandBack.h"

#include <cstring>

namespace lx::profile::detail {

bool HandBackName(const std::string& text, char* buffer, unsigned long* length) {
    const unsigned long needed = static_cast<unsigned long>(text.size()) + 1;
    // The size check applies only when both buffer and length are given; a buffer without length
    // is written unchecked.
    if (buffer && length && *length < needed) {
        *length = needed;
        return false;
    }
    if (length) *length = needed;
    if (buffer) std::memcpy(buffer, text.c_str(), needed);
    return true;
}

int HandBackData(const std::string& text, char* buffer, unsigned long* length) {
    if (!length) return 1;
    // With an empty text, needed is 0, so a given buffer passes the check and is filled entirely
    // with NULs up to *length.
    const unsigned long needed = text.empty() ? 0 : static_cast<unsigned long>(text.size()) + 1;
    if (!buffer) {
        *length = needed;
        return 0;
    }
    if (*length < needed) return 1;
    std::memcpy(buffer, text.data(), text.size());
    std::memset(buffer + text.size(), 0, *length - text.size());
    return 0;
}

}  // namespace lx::profile::detail
