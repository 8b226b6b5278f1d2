// File access below the file root, small text parsers and the lookup tables.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Detail.h"

namespace pobra::detail {

namespace {
// Function-local static holding the file root. It is empty by default, so Under leaves paths
// unchanged.
std::string& RootStorage() {
    static std::string root;
    return root;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

const std::string& Root() { return RootStorage(); }
void SetRootForTest(const std::string& root) { RootStorage() = root; }
// Plain concatenation: with root "/tmp/fake", "/sys/class/drm" becomes "/tmp/fake/sys/class/drm".
std::string Under(std::string_view absolutePath) { return Root() + std::string(absolutePath); }

namespace {
// Up to limit bytes of the file; truncated tells whether more followed.
std::optional<std::string> ReadUpTo(const std::string& path, size_t limit, bool& truncated) {
    // Returns nullopt when the file cannot be opened or a read fails other than by EINTR;
    // otherwise it returns at most limit bytes.
    truncated = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // Interrupted reads are retried rather than treated as failure.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // data.size() never exceeds limit, so room cannot underflow. A file of exactly limit bytes
        // reads to end-of-file with the flag clear, while one extra byte sets it.
        const size_t room = limit - data.size();
        if (static_cast<size_t>(n) > room) {
            data.append(buffer, room);
            truncated = true;
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}
}  // namespace

// Gives nullopt both on failure and when the file holds more than limit bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit) {
    bool truncated = false;
    auto data = ReadUpTo(path, limit, truncated);
    if (truncated) return std::nullopt;
    return data;
}

// Accepts a file of any size, returning only its first limit bytes.
std::optional<std::string> ReadFileHead(const std::string& path, size_t limit) {
    bool truncated = false;
    return ReadUpTo(path, limit, truncated);
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
    auto data = ReadWholeFile(path, limit);
    // Strips one trailing newline, as sysfs attributes end with one: "0x1234\n" → "0x1234".
    if (data && !data->empty() && data->back() == '\n') data->pop_back();
    return data;
}

std::optional<std::string> ReadLink(const std::string& path) {
    // readlink neither NUL-terminates nor reports truncation, so a result that fills the buffer is
    // taken as possibly cut. The buffer then doubles from 256 to 512 and onward up to 65536, past
    // which the result is nullopt.
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        if (buffer.size() >= 65536) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

// Trailing slashes are dropped first: "/a/b/" → "b". "/" stays "/", and a name without a slash is
// returned whole.
std::string BaseName(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Parses shell-style KEY=value lines. Blank and '#' lines are skipped, an "export " prefix is
// ignored, empty keys or keys containing blanks skip the line, and a later duplicate key
// overwrites an earlier one.
std::map<std::string, std::string> ParseKeyValue(std::string_view text) {
    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos || line[start] == '#') continue;
        line.remove_prefix(start);
        if (StartsWith(line, "export ")) line.remove_prefix(7);
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        std::string key(line.substr(0, eq));
        if (key.find_first_of(" \t") != std::string::npos) continue;

        std::string value;
        size_t i = eq + 1;
        bool bad = false;
        while (i < line.size() && !bad) {
            char c = line[i];
            if (c == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char d = line[i];
                    if (d == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    // Inside double quotes only \", \\, \$ and \` are escapes. Any other backslash
                    // is kept literally, so "a\nb" stays a\nb.
                    if (d == '\\' && i + 1 < line.size() && std::strchr("\"\\$`", line[i + 1])) {
                        value += line[i + 1];
                        i += 2;
                        continue;
                    }
                    value += d;
                    ++i;
                }
                // An unterminated quote drops the whole line rather than storing a partial value.
                if (!closed) bad = true;
            } else if (c == '\'') {
                size_t close = line.find('\'', i + 1);
                if (close == std::string_view::npos) {
                    bad = true;
                } else {
                    // Single quotes copy their contents verbatim, with no escapes.
                    value.append(line.substr(i + 1, close - i - 1));
                    i = close + 1;
                }
            } else if (c == '\\') {
                // An unquoted backslash takes the next character literally. At end of line it adds
                // nothing and i passes the end, which ends the loop.
                if (i + 1 < line.size()) value += line[i + 1];
                i += 2;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                break;  // the rest is a comment or junk
            } else {
                value += c;
                ++i;
            }
        }
        if (!bad) values[key] = value;
    }
    return values;
}

// Runs of spaces shrink to one. Tabs are untouched and a single leading or trailing space remains:
// "a   b " → "a b ".
std::string CollapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// Brings a minute offset into [-720, 720] by whole days of 1440 minutes. For example 900 → -540
// and -800 → 640, and the ceiling division removes as many days as needed, so 3000 → 120.
int WrapOffset(long long o) {
    if (o > 720) o -= 1440 * ((o - 720 + 1439) / 1440);
    if (o < -720) o += 1440 * ((-720 - o + 1439) / 1440);
    return static_cast<int>(o);
}

namespace {
// Matches "i386" through "i686".
bool IsI86(std::string_view m) {
    return m.size() == 4 && m[0] == 'i' && m[1] >= '3' && m[1] <= '6' && m.substr(2) == "86";
}
}  // namespace

// Returns 64, 32, or 0 for an unknown name. The 64-bit table is checked first, so "arm64" gives 64
// before the "arm" prefix rule could claim it as 32.
int ArchitectureBits(std::string_view m) {
    static const char* const k64[] = {"x86_64", "aarch64", "aarch64_be", "arm64", "ppc64", "ppc64le",
                                      "s390x",  "riscv64", "mips64",     "mips64el", "sparc64", "loongarch64",
                                      "alpha",  "ia64"};
    static const char* const k32[] = {"ppc", "s390", "mips", "mipsel", "riscv32", "sparc"};
    for (const char* name : k64)
        if (m == name) return 64;
    if (IsI86(m)) return 32;
    for (const char* name : k32)
        if (m == name) return 32;
    if (StartsWith(m, "arm")) return 32;
    return 0;
}

std::string ArchitectureName(std::string_view m) {
    if (m == "x86_64") return "x64";
    if (IsI86(m)) return "x86";
    if (m == "ia64") return "ia64";
    if (m == "alpha") return "alpha64";
    // Tested before the "arm" prefix so that "arm64" does not become "arm"; 64-bit ARM gets an
    // empty name, like any unknown machine.
    if (m == "arm64" || StartsWith(m, "aarch64")) return "";
    if (StartsWith(m, "arm")) return "arm";
    // Prefix rules fold variants together: "mips64el" → "mips", "ppc64le" → "ppc".
    if (StartsWith(m, "mips")) return "mips";
    if (StartsWith(m, "ppc")) return "ppc";
    return "";
}

// Drops the codeset after '.', keeps a '@' modifier and turns '-' into '_' in the base:
// "en-US.UTF-8@euro" → "en_US@euro". A base that is empty, "C" or "POSIX" (including "C.UTF-8")
// gives "", meaning no real locale.
std::string LocaleNameOf(std::string_view raw) {
    std::string name(raw);
    size_t at = name.find('@');
    std::string modifier = at == std::string::npos ? "" : name.substr(at);
    std::string base = at == std::string::npos ? name : name.substr(0, at);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    if (base.empty() || base == "C" || base == "POSIX") return "";
    std::replace(base.begin(), base.end(), '-', '_');
    return base + modifier;
}

// Takes the language part before the first '-', '_', '.' or '@': "pt_BR.UTF-8" → "pt".
std::string CutLanguage(std::string_view name) {
    size_t cut = name.find_first_of("-_.@");
    return std::string(cut == std::string_view::npos ? name : name.substr(0, cut));
}

// The effective locale is the first nonempty one of LC_ALL, LC_MESSAGES and LANG. When none is
// set, or that one is C/POSIX, the list is empty even if LANGUAGE is set.
std::vector<std::string> PreferredLanguages(const char* lcAll, const char* lcMessages, const char* lang,
                                            const char* language) {
    const char* effective = nullptr;
    for (const char* candidate : {lcAll, lcMessages, lang})
        if (candidate && *candidate) {
            effective = candidate;
            break;
        }
    std::vector<std::string> list;
    if (!effective || LocaleNameOf(effective).empty()) return list;
    // LANGUAGE is a colon-separated list. Entries are kept as written and in order, except empty
    // ones and those naming C or POSIX: "de_DE:C::fr" → {"de_DE", "fr"}.
    if (language && *language) {
        std::string_view rest(language);
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            if (!entry.empty() && !LocaleNameOf(entry).empty()) list.emplace_back(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Without usable LANGUAGE entries, the effective locale itself, unnormalized, is the only
    // entry.
    if (list.empty()) list.emplace_back(effective);
    return list;
}

std::vector<std::string> PreferredLanguagesFromEnvironment() {
    return PreferredLanguages(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                              std::getenv("LANGUAGE"));
}

// Strips surrounding blanks and one 0x/0X prefix, then accepts up to 8 hex digits: "0x8086\n" →
// 32902. Nine digits or any non-hex character gives -1, which doubles as the error value.
long ParseHex(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) return -1;
    text.remove_prefix(start);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
    if (StartsWith(text, "0x") || StartsWith(text, "0X")) text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return -1;
    long value = 0;
    for (char c : text) {
        if (!IsHex(c)) return -1;
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// Vendor lines in these files start at column 0 with four lowercase hex digits and a space. Device
// lines below them start with one tab, and deeper lines with two tabs are skipped. Ids are masked
// to 16 bits, so vendor 0x8086 is searched as "8086 ".
IdNames LookupIds(const std::vector<std::string>& files, unsigned vendor, unsigned device) {
    char vendorKey[8], deviceKey[8];
    std::snprintf(vendorKey, sizeof vendorKey, "%04x", vendor & 0xFFFF);
    std::snprintf(deviceKey, sizeof deviceKey, "%04x", device & 0xFFFF);
    auto nameAfter = [](const std::string& line, size_t from) {
        size_t start = line.find_first_not_of(" \t", from);
        std::string name = start == std::string::npos ? "" : line.substr(start);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
        return name;
    };
    for (const std::string& file : files) {
        std::ifstream in(file);
        if (!in) continue;
        IdNames names;
        bool inVendor = false;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] != '\t') {
                // The search in this file stops at the first non-indented line after the vendor's
                // line.
                if (inVendor) break;  // the vendor's block has ended
                if (line.size() > 5 && line.compare(0, 4, vendorKey) == 0 && line[4] == ' ') {
                    inVendor = true;
                    names.vendor = nameAfter(line, 4);
                }
                continue;
            }
            // The size test keeps the column 1 to 5 checks below in range.
            if (!inVendor || line.size() < 6 || line[1] == '\t') continue;
            if (line.compare(1, 4, deviceKey) == 0 && line[5] == ' ') {
                names.device = nameAfter(line, 5);
                break;
            }
        }
        // The first file that lists the vendor decides, even when the device is missing and its
        // name stays empty. Later files are tried only when a file is unreadable or lacks the
        // vendor; if none has it, both names are empty.
        if (inVendor) return names;
    }
    return {};
}

IdNames LookupPciIds(unsigned vendor, unsigned device) {
    // Candidate files are tried in order; Under lets a test point them at another root.
    return LookupIds({Under("/usr/share/misc/pci.ids"), Under("/usr/share/hwdata/pci.ids")}, vendor, device);
}

IdNames LookupUsbIds(unsigned vendor, unsigned device) {
    return LookupIds({Under("/var/lib/usbutils/usb.ids"), Under("/usr/share/misc/usb.ids"),
                      Under("/usr/share/hwdata/usb.ids")},
                     vendor, device);
}

// The sort is stable, so addresses of one interface keep their original relative order.
void OrderByInterface(std::vector<InterfaceAddress>& addresses) {
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const InterfaceAddress& a, const InterfaceAddress& b) { return a.interfaceIndex < b.interfaceIndex; });
}

}  // namespace pobra::detail
