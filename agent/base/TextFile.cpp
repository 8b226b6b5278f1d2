#include "base/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <Poco/Exception.h>

namespace lx::orvane {

std::string ReadTextFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) throw Poco::FileNotFoundException(path);
        throw Poco::OpenFileException(path, std::strerror(errno));
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            throw Poco::ReadFileException(path, std::strerror(error));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

void WriteTextFile(const std::string& path, const std::string& text, unsigned mode) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) throw Poco::CreateFileException(path, std::strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            throw Poco::WriteFileException(path, std::strerror(error));
        }
        done += static_cast<size_t>(wrote);
    }
    if (close(fd) != 0) throw Poco::WriteFileException(path, std::strerror(errno));
}

}  // namespace lx::orvane
