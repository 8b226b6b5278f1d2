#pragma once
// Reading a file that someone else may have replaced: only a regular file is read, the open
// never blocks (a FIFO or a device in the file's place is refused at once) and no more than a
// given number of bytes is ever taken in.
#include <cstddef>
#include <string>

#include "lx/platform/Export.h"

namespace lx::platform {

enum class FileReadResult {
    Read,        // text holds the content (or its first `limit` bytes when only the start was asked)
    NotFound,    // no such file
    CannotOpen,  // the open was refused; the error number says why
    NotRegular,  // a FIFO, device, socket or folder stands at the path
    TooLarge,    // the whole file was asked for and it holds more than `limit` bytes
    CannotRead,  // a read failed; the error number says why
};

// Reads the regular file at path into text (emptied first). With wholeOnly, a file of more
// than limit bytes is refused; without it, its first limit bytes are the result. A symbolic
// link is followed; what it names must be a regular file too. *errorNumber (when given) gets
// the errno value of a failed open or read, 0 otherwise.
LXPLATFORM_API FileReadResult ReadRegularFile(const std::string& path, std::size_t limit, bool wholeOnly,
                                              std::string& text, int* errorNumber = nullptr);

}  // namespace lx::platform
