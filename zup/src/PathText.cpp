/*
 * Splits a path into its folder and reads the desktop folder out of user-dirs configuration text.
 * DesktopFromUserDirs hands each line to DesktopOfLine and keeps the last value it accepts.
 */
#include "PathText.h"

#include <cstddef>
#include <sstream>

namespace zup::detail {

// Example: "/usr/bin/app" gives "/usr/bin", "/app" gives "/" and "app" gives "app".
std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One configuration line; the value when it names the desktop in a form we accept.
std::optional<std::string> DesktopOfLine(const std::string& line, const std::string& home) {
    static const std::string kKey = "XDG_DESKTOP_DIR";
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (line.compare(i, kKey.size(), kKey) != 0) return std::nullopt;
    i += kKey.size();
    while (i < line.size() && IsBlank(line[i])) ++i;
    // Requiring '=' right after the key and blanks rejects longer keys such as XDG_DESKTOP_DIRX.
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    ++i;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    ++i;

    // The quoted value; a backslash takes the next character literally.
    std::string raw;
    bool closed = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        // A backslash that ends the line is kept as itself.
        if (c == '\\' && i + 1 < line.size()) {
            raw += line[++i];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            raw += c;
        }
    }
    if (!closed) return std::nullopt;

    static const std::string kHome = "$HOME";
    std::string value;
    // "$HOME" counts only alone or before '/': with home "/home/a", "$HOME/Desk" gives
    // "/home/a/Desk", while "$HOMEX" is rejected.
    if (raw.compare(0, kHome.size(), kHome) == 0 &&
        (raw.size() == kHome.size() || raw[kHome.size()] == '/')) {
        value = home + raw.substr(kHome.size());
    } else if (!raw.empty() && raw[0] == '/') {
        value = raw;
    } else {
        return std::nullopt;
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value;
}

}  // namespace

std::optional<std::string> DesktopFromUserDirs(const std::string& text, const std::string& home) {
    std::optional<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A rejected line never clears a value found on an earlier line.
        if (auto value = DesktopOfLine(line, home)) found = std::move(value);
    }
    return found;
}

}  // namespace zup::detail
