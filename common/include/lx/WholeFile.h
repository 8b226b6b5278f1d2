#pragma once
// Writing a file whole. The bytes go to a new file "<target>.XXXXXX" in the target's own folder,
// which is written, checked, flushed to disk and renamed over the target, so that the target is
// always the old file (or none) or the new one: a full disk, a file-size limit or a kill never
// leaves it empty or cut. A failed write unlinks its temporary file; a kill leaves it behind
// under a name that IsTemporaryName recognises, for its owner to remove.
//
// The exception is a target that Replace writes where it stands (WriteInPlace): one that is not
// a regular file, and, where the folder takes no new file (EACCES, EPERM), the regular file
// itself: a profile, or a profile's copy, saved through the ICC library's IccProfSave (which the
// colour-profile library's copy uses as well), and config.xml and the adjustment-data backups
// through the agent's ReplaceTextFile. (On a read-only file system, EROFS, the rewrite fails too
// and the file stays as it was.) There a full disk or a file-size limit still leaves the old
// content, as the room is reserved before the first byte changes (where the file system can
// reserve), but a kill does not: the new bytes are written over the old ones from the start and
// the file is cut to its new length only after them. A kill before the cut leaves the new bytes
// followed by the old file's tail (a 2 208-byte profile written over a 3 732-byte one keeps 1 524
// old bytes after it), a kill during the write a mix of both, and a kill after the reservation
// for a longer file the old bytes followed by zeros.
//
// Header-only, so that the ICC profile library, the colour-profile library and the agent, which
// link no common library, compile in one copy of the logic. Nothing here throws or logs: every
// function answers an Outcome that tells the error number, the step and the path it concerns.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lx::wholefile {

// The characters of a temporary name's suffix: mkstemp's alphabet.
inline constexpr std::string_view kSuffixAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t kSuffixLength = 6;

// What a write came to: error 0 is success; otherwise the errno value, the step that failed
// (creating or opening a file, or writing, flushing, closing and renaming it) and the path it
// concerns (the target, or the temporary file while that was written).
struct Outcome {
    enum class Step { None, Create, Write };
    int error = 0;
    Step step = Step::None;
    std::string where;
    bool ok() const { return error == 0; }
};

// How a replacement treats the target and the new file's mode.
struct Rules {
    // The new file's mode as a plain create gives it (narrowed by the umask and the folder's
    // default ACL), or, with exactMode, exactly this mode.
    unsigned mode = 0666;
    bool exactMode = false;
    // A symbolic link at the target: replaced by the new file (true), or followed and the file
    // it names written in place (false).
    bool replaceLinks = true;
};

// True when name is "<target>.XXXXXX" with six characters of kSuffixAlphabet; *target (when
// given) receives the part before the dot.
inline bool IsTemporaryName(std::string_view name, std::string_view* target = nullptr) {
    if (name.size() < kSuffixLength + 2) return false;
    const std::size_t dot = name.size() - kSuffixLength - 1;
    if (name[dot] != '.') return false;
    for (char c : name.substr(dot + 1))
        if (kSuffixAlphabet.find(c) == std::string_view::npos) return false;
    if (target) *target = name.substr(0, dot);
    return true;
}

namespace detail {

// Closes on every way out unless released.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

inline Outcome Failed(Outcome::Step step, const std::string& where, int error) {
    return Outcome{error == 0 ? EIO : error, step, where};
}

// Writes the whole block from the descriptor's offset; 0 or the errno value. A descriptor
// opened without blocking that cannot take more (a full pipe) fails with EAGAIN.
inline int WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, bytes + done, size - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (wrote == 0) return EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

// The close, checked: a failed close is a failed write.
inline int CloseChecked(Descriptor& file) { return ::close(file.release()) == 0 ? 0 : errno; }

inline std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Six characters of the suffix alphabet from the system's random source (a clock-based mix
// when that is unavailable; O_EXCL keeps a repeated name harmless).
inline std::string RandomSuffix(unsigned attempt) {
    unsigned char random[kSuffixLength] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<uint64_t>(::getpid()) << 32) ^ (attempt * 0x9E3779B97F4A7C15ull);
        for (unsigned char& c : random) {
            mix ^= mix >> 29;
            mix *= 0xBF58476D1CE4E5B9ull;
            c = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix(kSuffixLength, 'A');
    for (std::size_t i = 0; i < kSuffixLength; ++i) suffix[i] = kSuffixAlphabet[random[i] % kSuffixAlphabet.size()];
    return suffix;
}

// A new file "<path>.XXXXXX" made by a plain exclusive create with the mode (so the umask
// applies); temporary receives its name. -1 with errno set on failure.
inline int CreateTemporary(const std::string& path, unsigned mode, std::string& temporary) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = path + "." + RandomSuffix(attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Reserves the room for size bytes; a file system without the call just goes on.
inline int Reserve(int fd, std::size_t size) {
    if (size == 0) return 0;
    const int result = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    return result == EOPNOTSUPP || result == ENOSYS || result == EINVAL ? 0 : result;
}

}  // namespace detail

// Creates or rewrites the file where it stands (a new file gets mode, narrowed by the umask),
// for targets that cannot be replaced. The open never blocks: a FIFO without a reader is
// refused at once, and a pipe that cannot take the bytes fails the write instead of waiting.
// A regular file is not truncated at the open: the room for the bytes is reserved before the
// first one changes, so a full disk or a file-size limit leaves the old content; the file is
// then cut to its new length and flushed. With followLinks false a symbolic link at the path is
// refused (ELOOP). A kill after the reservation is not covered (see the top of this header).
inline Outcome WriteInPlace(const std::string& path, const void* data, std::size_t size, unsigned mode,
                            bool followLinks = true) {
    using Step = Outcome::Step;
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    detail::Descriptor file(::open(path.c_str(), flags, static_cast<mode_t>(mode)));
    if (file.fd < 0) return detail::Failed(Step::Create, path, errno);
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) return detail::Failed(Step::Create, path, errno);
    const bool regular = S_ISREG(status.st_mode);
    if (regular) {
        if (const int error = detail::Reserve(file.fd, size)) return detail::Failed(Step::Write, path, error);
    }
    if (const int error = detail::WriteAll(file.fd, data, size)) return detail::Failed(Step::Write, path, error);
    if (regular && (::ftruncate(file.fd, static_cast<off_t>(size)) != 0 || ::fsync(file.fd) != 0))
        return detail::Failed(Step::Write, path, errno);
    if (const int error = detail::CloseChecked(file)) return detail::Failed(Step::Write, path, error);
    return {};
}

// Replaces the file at path whole, as the top of this header says. Where the target is neither
// a regular file nor absent (a FIFO, a device; a link when rules.replaceLinks is off), or the
// folder takes no new file (EACCES, EPERM, EROFS), the bytes are written where the target
// stands (WriteInPlace). On failure a regular target is left as it was (written in place, as far
// as its reservation covers: see the top of this header).
inline Outcome Replace(const std::string& path, const void* data, std::size_t size, const Rules& rules) {
    using Step = Outcome::Step;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
        const bool replaceable = S_ISREG(status.st_mode) || (S_ISLNK(status.st_mode) && rules.replaceLinks);
        if (!replaceable) return WriteInPlace(path, data, size, rules.mode, !rules.replaceLinks);
    } else if (errno != ENOENT) {
        return detail::Failed(Step::Create, path, errno);
    }
    std::string temporary;
    detail::Descriptor file(detail::CreateTemporary(path, rules.mode, temporary));
    if (file.fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            return WriteInPlace(path, data, size, rules.mode, !rules.replaceLinks);
        return detail::Failed(Step::Create, path, error);
    }
    Outcome outcome;
    if (int error = detail::WriteAll(file.fd, data, size)) {
        outcome = detail::Failed(Step::Write, temporary, error);
    } else if ((rules.exactMode && ::fchmod(file.fd, static_cast<mode_t>(rules.mode)) != 0) || ::fsync(file.fd) != 0) {
        outcome = detail::Failed(Step::Write, temporary, errno);
    } else if ((error = detail::CloseChecked(file)) != 0) {
        outcome = detail::Failed(Step::Write, temporary, error);
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
        outcome = detail::Failed(Step::Write, path, errno);
    }
    if (!outcome.ok()) {
        ::unlink(temporary.c_str());
        return outcome;
    }
    // The rename itself reaches the disk with the folder.
    detail::Descriptor folder(::open(detail::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0) ::fsync(folder.fd);
    return {};
}

}  // namespace lx::wholefile
