// Running processes from /proc.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>

#include "Detail.h"

namespace pobra::detail {

namespace {
constexpr size_t kCommCut = 15;  // the kernel keeps at most this many bytes of a task's name
constexpr size_t kCommandLineLimit = 1 << 20;  // a longer command line is cut here

// Reads the /proc/<pid>/exe link and returns its last path part. The kernel appends " (deleted)"
// for a removed binary, and that suffix is cut first. A link that cannot be read, such as one for
// another user's process, gives empty.
std::string ExeBase(const std::string& dir) {
    auto target = ReadLink(dir + "/exe");
    if (!target) return {};
    static constexpr std::string_view kDeleted = " (deleted)";
    if (target->size() >= kDeleted.size() &&
        target->compare(target->size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        target->resize(target->size() - kDeleted.size());
    return BaseName(*target);
}

// Keeps only all-digit directory names from 1 to INT32_MAX, sorted ascending. Fails only when
// /proc cannot be opened.
std::optional<std::vector<int32_t>> ProcessIds() {
    std::string dirPath = Under("/proc");
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return std::nullopt;
    std::vector<int32_t> ids;
    while (struct dirent* ent = ::readdir(dir)) {
        const char* name = ent->d_name;
        if (!*name) continue;
        bool digits = true;
        for (const char* p = name; *p; ++p)
            if (*p < '0' || *p > '9') digits = false;
        if (!digits) continue;
        long id = std::strtol(name, nullptr, 10);
        if (id > 0 && id <= INT32_MAX) ids.push_back(static_cast<int32_t>(id));
    }
    ::closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}
}  // namespace

// A name of exactly kCommCut bytes may have been cut, so a longer executable name that starts with
// it takes its place: "abcdefghijklmno" with "abcdefghijklmnopq" gives the latter.
std::string FullRuleName(const std::string& comm, const std::string& exeBase) {
    if (comm.size() == kCommCut && exeBase.size() > comm.size() && exeBase.compare(0, comm.size(), comm) == 0)
        return exeBase;
    return comm;
}

std::optional<std::vector<ProcessInfo>> CollectProcesses(bool simplified) {
    auto ids = ProcessIds();
    if (!ids) return std::nullopt;
    std::vector<ProcessInfo> list;
    list.reserve(ids->size());
    for (int32_t id : *ids) {
        std::string dir = Under("/proc/") + std::to_string(id);
        if (simplified) {
            // Simplified entries carry only the executable name, which is empty for an unreadable
            // link, and no command.
            list.push_back({id, ExeBase(dir), {}});
            continue;
        }
        auto comm = ReadSmallFile(dir + "/comm", 4096);
        if (!comm) continue;  // it has exited
        auto cmdline = ReadFileHead(dir + "/cmdline", kCommandLineLimit);
        // Arguments in cmdline are NUL-separated. Trailing NULs are dropped and the rest become
        // spaces, so "a\0-b\0" gives "a -b".
        std::string command = cmdline ? *cmdline : std::string();
        while (!command.empty() && command.back() == '\0') command.pop_back();
        std::replace(command.begin(), command.end(), '\0', ' ');
        std::string name = *comm;
        if (name.size() == kCommCut) {
            std::string exe = ExeBase(dir);
            // c_str() stops at the first NUL, so the fallback is the base name of the first
            // argument.
            if (exe.empty() && cmdline) exe = BaseName(std::string(cmdline->c_str()));
            name = FullRuleName(name, exe);
        }
        list.push_back({id, std::move(name), std::move(command)});
    }
    return list;
}

}  // namespace pobra::detail
