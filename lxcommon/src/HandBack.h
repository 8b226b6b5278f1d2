#pragma once
// The two ways the exports hand a text back into a caller's buffer.
#include <string>

namespace lx::profile::detail {

// Names and the folder: *length (when given) receives the size with the NUL, the buffer (when
// given) the text. With both, a capacity below the size gets the size back, no copy, false.
bool HandBackName(const std::string& text, char* buffer, unsigned long* length);

// Profile data, as an IccProfError value: null length 1; null buffer: the size (0 for an empty
// text) into *length, 0; a buffer of capacity *length below the size: 1, nothing copied;
// otherwise the text, NUL-filled up to *length, and 0.
int HandBackData(const std::string& text, char* buffer, unsigned long* length);

}  // namespace lx::profile::detail
