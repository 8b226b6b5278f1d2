#include "base/TextFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <Poco/Exception.h>
#include <Poco/Format.h>

#include "lx/platform/RegularFile.h"

namespace lx::orvane {
namespace {

std::string ReadRegular(const std::string& path, std::size_t limit, bool wholeOnly) {
    using lx::platform::FileReadResult;
    std::string text;
    int error = 0;
    switch (lx::platform::ReadRegularFile(path, limit, wholeOnly, text, &error)) {
    case FileReadResult::Read: return text;
    case FileReadResult::NotFound: throw Poco::FileNotFoundException(path);
    case FileReadResult::CannotOpen: throw Poco::OpenFileException(path, std::strerror(error));
    case FileReadResult::NotRegular: throw Poco::OpenFileException(path, "not a regular file");
    case FileReadResult::TooLarge:
        throw Poco::ReadFileException(path, Poco::format("larger than %z bytes", limit));
    case FileReadResult::CannotRead: break;
    }
    throw Poco::ReadFileException(path, std::strerror(error));
}

// Writes the whole text from the descriptor's offset; throws with the path on failure (the
// descriptor is left open for the caller).
void WriteAll(int fd, const std::string& path, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throw Poco::WriteFileException(path, std::strerror(errno));
        }
        done += static_cast<size_t>(wrote);
    }
}

// Reserves the room for size bytes; a file system without the call just goes on.
void Reserve(int fd, const std::string& path, size_t size) {
    if (size == 0) return;
    const int result = posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (result != 0 && result != EOPNOTSUPP && result != ENOSYS && result != EINVAL) {
        throw Poco::WriteFileException(path, std::strerror(result));
    }
}

// Closes on every way out unless released.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

void CloseChecked(Descriptor& file, const std::string& path) {
    if (close(file.release()) != 0) throw Poco::WriteFileException(path, std::strerror(errno));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string ReadTextFile(const std::string& path) { return ReadRegular(path, kMaxTextFileBytes, true); }

std::string ReadFileStart(const std::string& path, std::size_t length) { return ReadRegular(path, length, false); }

void WriteTextFile(const std::string& path, const std::string& text, unsigned mode) {
    // No truncation at open: the old text stays until the room for the new one is reserved.
    // O_NONBLOCK: a FIFO without a reader in the file's place is refused instead of waited for.
    Descriptor file{open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode))};
    if (file.fd < 0) throw Poco::CreateFileException(path, std::strerror(errno));
    struct stat status {};
    if (fstat(file.fd, &status) != 0) throw Poco::CreateFileException(path, std::strerror(errno));
    const bool regular = S_ISREG(status.st_mode);
    if (regular) Reserve(file.fd, path, text.size());
    WriteAll(file.fd, path, text);
    if (regular && (ftruncate(file.fd, static_cast<off_t>(text.size())) != 0 || fsync(file.fd) != 0)) {
        throw Poco::WriteFileException(path, std::strerror(errno));
    }
    CloseChecked(file, path);
}

void ReplaceTextFile(const std::string& path, const std::string& text, unsigned mode) {
    // Only a regular file (or none) is replaced; whatever else stands there (a link, a device)
    // is written where it stands, as every file used to be.
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 ? !S_ISREG(status.st_mode) : errno != ENOENT) {
        WriteTextFile(path, text, mode);
        return;
    }
    std::string temporary = path + ".XXXXXX";
    Descriptor file{mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS) {
            WriteTextFile(path, text, mode);
            return;
        }
        throw Poco::CreateFileException(path, std::strerror(error));
    }
    try {
        WriteAll(file.fd, temporary, text);
        if (fchmod(file.fd, static_cast<mode_t>(mode)) != 0 || fsync(file.fd) != 0) {
            throw Poco::WriteFileException(temporary, std::strerror(errno));
        }
        CloseChecked(file, temporary);
        if (rename(temporary.c_str(), path.c_str()) != 0) throw Poco::WriteFileException(path, std::strerror(errno));
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    // The rename itself reaches the disk with the folder.
    Descriptor folder{open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) fsync(folder.fd);
}

}  // namespace lx::orvane
