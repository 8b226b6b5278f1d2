// Memory, version and the folder functions.
#include "zup.h"

#include "PathText.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Owns the paths gathered so far until they are handed to the caller.
struct PathList {
    std::vector<char*> paths;
    ~PathList() {
        for (char* p : paths) std::free(p);
    }
};

// Appends the entries of one folder (and, when asked, of its sub-folders).
// False when the folder cannot be opened or read to its end.
bool ListFolder(const std::string& folder, bool recursive, PathList& list) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    const std::string base = folder + "/";
    bool ok = true;
    try {
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir);
            if (!entry) {
                ok = errno == 0;
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            const std::string path = base + entry->d_name;
            list.paths.reserve(list.paths.size() + 1);
            char* copy = strdup(path.c_str());
            if (!copy) throw std::bad_alloc();
            list.paths.push_back(copy);
            if (!recursive) continue;
            // Links are listed, never followed: a link to a parent must not recurse for ever.
            bool isDir = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (isDir) ListFolder(path, true, list);  // an unreadable sub-folder adds nothing
        }
    } catch (...) {
        closedir(dir);
        throw;
    }
    closedir(dir);
    return ok;
}

int CopyOut(const std::string& text, char* buffer, uint32_t* size) {
    if (!buffer) {
        *size = static_cast<uint32_t>(text.size() + 1);
        return ZUP_OK;
    }
    if (text.size() >= *size) return ZUP_E_BUFFER_SMALL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return ZUP_OK;
}

// The path of the running executable; nothing when it cannot be read in full.
std::optional<std::string> ExecutablePath() {
    std::size_t capacity = 1024;
    for (int attempt = 0; attempt < 7; ++attempt, capacity *= 2) {
        std::vector<char> buffer(capacity, '\0');
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        // readlink adds no NUL; filling the whole buffer means it may have been cut.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

std::optional<std::string> HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    for (;;) {
        passwd entry;
        passwd* found = nullptr;
        const int rc = getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found);
        if (rc == ERANGE && scratch.size() < (1u << 20)) {
            scratch.resize(scratch.size() * 2);
            continue;
        }
        if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
        return std::string(found->pw_dir);
    }
}

std::optional<std::string> DesktopFolder() {
    const std::optional<std::string> home = HomeFolder();
    if (!home) return std::nullopt;
    std::string configHome;
    // A relative configuration folder is not valid and is ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') configHome = xdg;
    else configHome = *home + "/.config";
    std::ifstream in(configHome + "/user-dirs.dirs", std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        if (auto desktop = zup::detail::DesktopFromUserDirs(text.str(), *home)) return desktop;
    }
    return *home + "/Desktop";
}

}  // namespace

extern "C" {

ZUP_API void zup_free(void* p) { std::free(p); }

ZUP_API uint32_t zup_get_version(void) { return 0x00050000u; }

ZUP_API int zup_fs_list_paths(const char* folder, int recursive, char*** out) {
    if (!folder || !out) return -1;
    try {
        PathList list;
        if (!ListFolder(folder, recursive == 1, list)) return -1;
        if (list.paths.empty()) return 0;
        auto** array = static_cast<char**>(std::malloc(list.paths.size() * sizeof(char*)));
        if (!array) return -1;
        std::memcpy(array, list.paths.data(), list.paths.size() * sizeof(char*));
        const int count = static_cast<int>(list.paths.size());
        list.paths.clear();
        *out = array;
        return count;
    } catch (...) {
        return -1;
    }
}

ZUP_API int zup_fs_get_executable_dir(char* buffer, uint32_t* size) {
    if (!size) return ZUP_E_NULL_POINTER;
    try {
        const std::optional<std::string> path = ExecutablePath();
        if (!path) return ZUP_E_FAIL;
        return CopyOut(zup::detail::FolderOfPath(*path), buffer, size);
    } catch (...) {
        return ZUP_E_FAIL;
    }
}

ZUP_API int zup_fs_get_app_bundle_dir(char* buffer, uint32_t* size) {
    return zup_fs_get_executable_dir(buffer, size);
}

ZUP_API int zup_fs_get_desktop_dir(char* buffer, uint32_t* size) {
    if (!size) return ZUP_E_NULL_POINTER;
    try {
        if (!buffer) {
            // A size query never fails; the real call reports a missing home folder.
            const std::optional<std::string> desktop = DesktopFolder();
            const std::size_t needed = desktop ? desktop->size() + 1 : 0;
            *size = static_cast<uint32_t>(needed > ZUP_DESKTOP_MIN_SIZE ? needed : ZUP_DESKTOP_MIN_SIZE);
            return ZUP_OK;
        }
        if (*size < ZUP_DESKTOP_MIN_SIZE) return ZUP_E_BUFFER_SMALL;
        const std::optional<std::string> desktop = DesktopFolder();
        if (!desktop) return ZUP_E_FAIL;
        return CopyOut(*desktop, buffer, size);
    } catch (...) {
        return ZUP_E_FAIL;
    }
}

}  // extern "C"
