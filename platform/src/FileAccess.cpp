/*
 * Adds read and write permission for every user to one regular file, keeping its other mode bits.
 */
#include "lx/platform/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::platform {

bool GrantEveryoneAccess(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    // fchmod works on the checked descriptor, so the file changed is the one fstat just saw.
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
              fchmod(fd, (status.st_mode & 07777) | 0666) == 0;
    if (close(fd) != 0) ok = false;
    return ok;
}

}  // namespace lx::platform
