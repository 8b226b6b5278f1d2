#include "lx/platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lx::platform {
namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

FileReadResult ReadRegularFile(const std::string& path, std::size_t limit, bool wholeOnly, std::string& text,
                               int* errorNumber) {
    text.clear();
    int ignored = 0;
    int& error = errorNumber ? *errorNumber : ignored;
    error = 0;
    Descriptor file;
    // O_NONBLOCK: opening a FIFO with no writer, or a device, must not hang the caller.
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) {
        error = errno;
        return error == ENOENT ? FileReadResult::NotFound : FileReadResult::CannotOpen;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        error = errno;
        return FileReadResult::CannotRead;
    }
    if (!S_ISREG(status.st_mode)) return FileReadResult::NotRegular;
    if (wholeOnly && status.st_size > 0 && static_cast<std::size_t>(status.st_size) > limit) {
        return FileReadResult::TooLarge;
    }
    // The size is only a hint (the file may grow while it is read, files of /proc report 0): the
    // reads themselves stop one byte past the limit.
    const std::size_t want = wholeOnly ? limit + 1 : limit;
    std::size_t hint = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    text.reserve(hint < want ? hint : want);
    char buffer[8192];
    while (text.size() < want) {
        std::size_t ask = want - text.size();
        if (ask > sizeof buffer) ask = sizeof buffer;
        const ssize_t got = ::read(file.fd, buffer, ask);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            text.clear();
            return FileReadResult::CannotRead;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (text.size() > limit) {
        text.clear();
        return FileReadResult::TooLarge;
    }
    return FileReadResult::Read;
}

}  // namespace lx::platform
