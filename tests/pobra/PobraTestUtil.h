#pragma once
// Helpers for the system-information tests: fixture trees below a file root, reference tools.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Detail.h"
#include "TempDir.h"

namespace pobratest {

namespace fs = std::filesystem;

struct CommandResult {
    int status = -1;
    std::string out;
};

// Runs a fixed test command through the shell and captures its standard output.
inline CommandResult Shell(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Folders of the built libraries and programs.
inline std::string LibDir() { return lxtest::BuiltLibDir().string(); }
inline std::string BinDir() { return lxtest::BuiltBinDir().string(); }

inline bool HaveTool(const std::string& tool) { return Shell("command -v " + tool + " >/dev/null 2>&1").status == 0; }

inline std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A relative symbolic link at `link` pointing to `target` (both absolute inside the fixture).
inline void Link(const fs::path& target, const fs::path& link) {
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(fs::relative(target, link.parent_path()), link);
}

// Points the library at a fixture tree for the life of the object, with a fresh cache.
class FixtureRoot {
public:
    FixtureRoot() : dir_("pobra") {
        pobra::detail::ResetCacheForTest();
        pobra::detail::SetRootForTest(dir_.str());
    }
    ~FixtureRoot() {
        pobra::detail::SetRootForTest("");
        pobra::detail::ResetCacheForTest();
    }
    fs::path operator/(const std::string& rel) const { return dir_.path() / rel; }
    const fs::path& path() const { return dir_.path(); }
    void Write(const std::string& rel, const std::string& content) const { WriteFile(dir_.path() / rel, content); }

private:
    lxtest::TempDir dir_;
};

}  // namespace pobratest
