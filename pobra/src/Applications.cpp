// Installed applications: the packages the dpkg database marks as installed.
#include "Detail.h"

namespace pobra::detail {

namespace {
// Strips spaces and tabs at the front, and spaces, tabs and carriage returns at the back.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Runs of spaces are skipped. For example, "install ok installed" gives true and "deinstall ok
// config-files" gives false. A value with fewer than three words gives false.
bool StatusIsInstalled(std::string_view status) {
    // "want flag status": the third word.
    int word = 0;
    size_t pos = 0;
    while (pos < status.size()) {
        size_t start = status.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        size_t end = status.find(' ', start);
        std::string_view w = status.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (++word == 3) return w == "installed";
        if (end == std::string_view::npos) break;
        pos = end;
    }
    return false;
}
}  // namespace

// Stanzas are separated by blank lines. A stanza becomes an entry only if it has Package and an
// installed Status, and a missing Version becomes "". Empty text yields an empty list rather than
// nullopt.
std::optional<std::vector<PobraApplicationEntry>> ParseDpkgStatus(std::string_view text) {
    std::vector<PobraApplicationEntry> entries;
    std::optional<std::string> package, version, status;
    auto finish = [&] {
        if (package && status && StatusIsInstalled(*status))
            entries.push_back({*package, version ? *version : std::string()});
        package.reset();
        version.reset();
        status.reset();
    };
    size_t pos = 0;
    // The <= reads a last line that has no newline. After a final newline, the empty line at pos
    // == size closes the stanza.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) {
            finish();
            continue;
        }
        if (line[0] == ' ' || line[0] == '\t') continue;  // continuation of the previous field
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        std::string value(Trim(line.substr(colon + 1)));
        // A key repeated within a stanza keeps its last value.
        if (key == "Package") package = value;
        else if (key == "Version") version = value;
        else if (key == "Status") status = value;
    }
    // Closes a final stanza that no blank line ended.
    finish();
    return entries;
}

}  // namespace pobra::detail
