#include "lx/platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "lx/platform/Environment.h"

namespace lx::platform {

std::string GetCommonAppDataFolder(bool create) {
    std::string folder = CommonAppDataFolder();
    if (create) CreateFolder(folder);
    return folder;
}

bool CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    if (mkdir(path.c_str(), 0755) != 0) return false;
    // The process umask may have narrowed the mode; the folder is ours, so set it as meant.
    chmod(path.c_str(), 0755);
    return true;
}

std::string GetExecutablePath() {
    // The buffer grows until the link fits: a completely filled buffer means a cut path.
    for (size_t size = 260; size <= 65536; size *= 2) {
        std::vector<char> buffer(size, '\0');
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    }
    return std::string();
}

std::string GetExecutableFolder() {
    std::string path = GetExecutablePath();
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace lx::platform
