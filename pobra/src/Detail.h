// Helpers shared by the sources of the library. Nothing here is exported.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace pobra::detail {

inline constexpr const char kEmpty[] = "";

// File root: every read of /proc, /sys, /etc, /var/lib/dpkg and /usr/share goes below it.
// Empty in production; tests point it at fixture trees.
const std::string& Root();
void SetRootForTest(const std::string& root);
std::string Under(std::string_view absolutePath);

// Whole file, with one trailing "\n" removed; nullopt when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit = 1 << 20);
// Whole file as it is (no stripping); nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit = 256u << 20);
// The first limit bytes of a file (all of it when shorter); nullopt when it cannot be read.
std::optional<std::string> ReadFileHead(const std::string& path, size_t limit);
std::optional<std::string> ReadLink(const std::string& path);
std::string BaseName(std::string_view path);

// KEY=VALUE lines with shell quoting, backslash escapes and # comments (os-release, locale files).
std::map<std::string, std::string> ParseKeyValue(std::string_view text);

// Runs of code 32 become one blank; nothing is trimmed.
std::string CollapseSpaces(std::string_view text);

// Folds a minute offset into -720..720 by whole days.
int WrapOffset(long long minutes);

// uname().machine → 64, 32 or 0, and → the CPU architecture word ("x64", ...) or "".
int ArchitectureBits(std::string_view machine);
std::string ArchitectureName(std::string_view machine);

// "en_US.UTF-8" → "en_US", "de_DE.ISO-8859-15@euro" → "de_DE@euro", "en-GB" → "en_GB";
// C, POSIX and C.<codeset> → "".
std::string LocaleNameOf(std::string_view raw);
// Language part: cut before the first of "-_.@".
std::string CutLanguage(std::string_view name);
// Preferred UI languages from the environment values given (null = unset): the effective
// LC_MESSAGES name (LC_ALL > LC_MESSAGES > LANG); C/POSIX → none; else LANGUAGE's entries when
// set, else that name. Entries are raw names.
std::vector<std::string> PreferredLanguages(const char* lcAll, const char* lcMessages, const char* lang,
                                            const char* language);
std::vector<std::string> PreferredLanguagesFromEnvironment();

// Names from a pci.ids / usb.ids style database. Empty strings when not found.
struct IdNames {
    std::string vendor;
    std::string device;
};
IdNames LookupIds(const std::vector<std::string>& files, unsigned vendor, unsigned device);
IdNames LookupPciIds(unsigned vendor, unsigned device);
IdNames LookupUsbIds(unsigned vendor, unsigned device);

// Hex text ("0x8086", "0110") → value, -1 when it is not a hex number of at most 8 digits.
long ParseHex(std::string_view text);

// Resets every cached fact (tests only).
void ResetCacheForTest();
// Number of adapter records kept since load (tests only).
size_t VgaPoolSizeForTest();

// Address ordering for the IP list.
struct InterfaceAddress {
    unsigned interfaceIndex;
    std::string text;
};
void OrderByInterface(std::vector<InterfaceAddress>& addresses);

// The package database.
std::optional<std::vector<PobraApplicationEntry>> ParseDpkgStatus(std::string_view text);

// Processes below Root()/proc. nullopt when /proc cannot be listed.
struct ProcessInfo {
    int32_t pid;
    std::string name;
    std::string command;
};
std::optional<std::vector<ProcessInfo>> CollectProcesses(bool simplified);
std::string FullRuleName(const std::string& comm, const std::string& exeBase);

// USB devices below Root()/sys/bus/usb/devices; nullopt when there is no root hub.
std::optional<std::vector<PobraUSBDeviceEntry>> CollectUsb();

// Display adapters below Root()/sys/class/drm, in card order.
std::vector<PobraVGAEntry> CollectVga();

// Printers as the print system reports them.
struct PrinterDest {
    std::string name;
    bool isInstance = false;
    std::map<std::string, std::string> options;
};
std::vector<PobraPrinterEntry> BuildPrinterEntries(const std::vector<PrinterDest>& dests,
                                                   const std::optional<std::string>& defaultName);

// A value into a caller-visible place without letting an exception out.
template <class T, class F>
T Guard(T fallback, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace pobra::detail
