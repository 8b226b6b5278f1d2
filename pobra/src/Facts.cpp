// Facts about the operating system, processor, PC, user, locale, time zone, memory and network,
// kept in one process-wide cache record.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <langinfo.h>
#include <locale.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "Detail.h"
#include "pobra.h"

namespace pobra::detail {

// One record for the whole process, reached through Cache(). Each getter writes its own member and
// returns a pointer into it, so a returned string stays valid only until a later call rewrites
// that member. A member holding zero or an empty string counts as not yet read.
struct SystemInfoCache {
    std::string osCaption;
    std::string osNameShort;
    std::string osEdition;
    std::string servicePack;
    std::string releaseId;
    // Bit width from ArchitectureBits. Zero means not yet gathered, and PobraGetOSArchitecture
    // then gathers again.
    int osArchitecture = 0;
    std::string cpuArchitectureName;
    std::string kernelVersion;
    std::string buildNumber;
    // Both PobraGetLocaleName and PobraGetSystemLocaleName write this member, so either call
    // changes the text the other returned earlier. localeLanguage, decimalSeparator and
    // thousandSeparator are shared the same way.
    std::string localeName;
    std::string localeLanguage;
    // Rebuilt by PobraEnumLocaleLanguage at index 0 and read at the later indices.
    std::vector<std::string> uiLanguages;
    std::string country;
    std::string decimalSeparator;
    std::string thousandSeparator;
    std::string userName;
    std::string pcName;
    std::string domainName;
    std::string timezoneName;
    // Minutes east of UTC from the last PobraGetTimezoneOffset call.
    int timezoneOffset = 0;
    // Zero until /proc/meminfo has been read successfully; kept after that.
    uint64_t totalMemoryBytes = 0;
    std::string cpuName;
    std::string pcModelName;
    std::string pcVendorName;
    std::string pcSerialNumber;
    // Refilled by PobraEnumIPAddress at index 0.
    std::vector<std::string> ipAddresses;
    // Points into vgaPool. LoadVGAList refills it without freeing any record.
    std::vector<PobraVGAEntry*> vgaList;
    // Every adapter record ever handed out; pointers stay valid until unload.
    std::vector<std::unique_ptr<PobraVGAEntry>> vgaPool;
};

// The static is built on the first call. Every getter and both test hooks share it.
SystemInfoCache& Cache() {
    static SystemInfoCache cache;
    return cache;
}

// Replacing the record also destroys vgaPool, so no PobraVGAEntry pointer handed out before this
// points at a live record any more.
void ResetCacheForTest() { Cache() = SystemInfoCache(); }

namespace {

// Gives kEmpty for an empty member. Otherwise it returns a pointer into the member, valid until
// the member is next assigned.
const char* Text(const std::string& member) { return member.empty() ? kEmpty : member.c_str(); }

// Parses the first of the two files that can be read as key=value lines. Returns nullopt only when
// neither can be read.
std::optional<std::map<std::string, std::string>> ReadOsRelease() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
        if (auto text = ReadWholeFile(Under(path))) return ParseKeyValue(*text);
    return std::nullopt;
}

// A missing key and a key with an empty value both give an empty string, and callers treat them
// alike.
std::string Get(const std::map<std::string, std::string>& values, const char* key) {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// Fills the kernel version, build string and bit width from uname, then the caption and edition
// from os-release. A uname failure returns false before anything is written. A missing os-release
// still returns true and leaves osCaption empty.
bool QueryOperatingSystem(SystemInfoCache& c) {
    struct utsname u {};
    if (::uname(&u) != 0) return false;
    c.kernelVersion = u.release;
    c.buildNumber = u.version;
    c.osArchitecture = ArchitectureBits(u.machine);
    if (auto osr = ReadOsRelease()) {
        std::string caption = Get(*osr, "PRETTY_NAME");
        // Fallback when PRETTY_NAME is empty: NAME=Foo with VERSION=12 gives "Foo 12", and NAME
        // alone gives "Foo". With nothing at all, the caption becomes "Linux" below.
        if (caption.empty()) {
            caption = Get(*osr, "NAME");
            std::string version = Get(*osr, "VERSION");
            if (!caption.empty() && !version.empty()) caption += " " + version;
        }
        c.osCaption = caption.empty() ? "Linux" : caption;
        std::string variant = Get(*osr, "VARIANT");
        // Only a non-empty VARIANT is stored, so an edition kept from before is not overwritten
        // with empty.
        if (!variant.empty()) c.osEdition = variant;
    }
    return true;
}

// Returns false only when /proc/cpuinfo cannot be read. A file with no "model name" line still
// returns true and leaves cpuName unchanged.
bool QueryProcessor(SystemInfoCache& c) {
    auto text = ReadWholeFile(Under("/proc/cpuinfo"));
    if (!text) return false;
    std::string_view rest(*text);
    std::optional<std::string> last;
    // Walks the text line by line without copying it. A last line with no newline is still
    // handled, because npos consumes the rest.
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Each processor repeats the line, and the last match is kept. One space after the colon
        // is dropped, and the final value goes through CollapseSpaces.
        if (line.substr(0, 10) != "model name") continue;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
        last = std::string(value);
    }
    if (last) c.cpuName = CollapseSpaces(*last);
    return true;
}

// A DMI file that cannot be read leaves its member as it was. The function returns true in every
// case.
bool QueryProduct(SystemInfoCache& c) {
    if (auto v = ReadSmallFile(Under("/sys/class/dmi/id/product_name"))) c.pcModelName = *v;
    if (auto v = ReadSmallFile(Under("/sys/class/dmi/id/sys_vendor"))) c.pcVendorName = *v;
    if (auto v = ReadSmallFile(Under("/sys/class/dmi/id/product_serial"))) c.pcSerialNumber = *v;
    return true;
}

// The results go into separate variables, so all three queries run even when an earlier one fails.
// The result is true only if all three succeed.
bool GatherSystemInfo() {
    SystemInfoCache& c = Cache();
    bool os = QueryOperatingSystem(c);
    bool cpu = QueryProcessor(c);
    bool product = QueryProduct(c);
    return os && cpu && product;
}

// Returns a non-empty cached member at once. Otherwise it runs the full gather, which refills
// every member that gather covers. A failed gather gives kEmpty even if this member was filled. A
// member that stays empty after a successful gather makes every later call gather again.
const char* KeptUntilNonEmpty(std::string& member) {
    if (!member.empty()) return member.c_str();
    if (!GatherSystemInfo()) return kEmpty;
    return Text(member);
}

// The first preferred language from the environment, or empty when none is set.
std::string FirstPreferred() {
    auto list = PreferredLanguagesFromEnvironment();
    return list.empty() ? std::string() : list.front();
}

// A value of the locale the environment selects for one category, without touching the
// process's own locale.
std::string LocaleInfo(int mask, const char* name, nl_item item) {
    // An empty name makes newlocale take the category from the environment. A name that is not
    // installed gives zero and an empty result.
    locale_t loc = ::newlocale(mask, name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return {};
    const char* value = ::nl_langinfo_l(item, loc);
    // The text belongs to loc, so it is copied before freelocale releases it.
    std::string out = value ? value : "";
    ::freelocale(loc);
    return out;
}

// The first of the two files that can be read supplies the settings. If neither can be read, the
// map is empty.
std::map<std::string, std::string> SystemLocaleSettings() {
    for (const char* path : {"/etc/locale.conf", "/etc/default/locale"})
        if (auto text = ReadWholeFile(Under(path))) return ParseKeyValue(*text);
    return {};
}

// Tries LC_ALL, then LC_NUMERIC, then LANG from the system file. With only LANG=xx_YY.UTF-8 set,
// that value is returned; with none of the three set, the result is "C".
std::string SystemNumericLocale() {
    auto settings = SystemLocaleSettings();
    for (const char* key : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        std::string value = Get(settings, key);
        if (!value.empty()) return value;
    }
    return "C";
}

// Only LANG is consulted here, unlike SystemNumericLocale.
std::string SystemLocaleRaw() {
    auto settings = SystemLocaleSettings();
    return Get(settings, "LANG");
}

// The buffer starts zeroed and one byte is held back from gethostname, so the text stays
// terminated even if the name is cut at the end of the buffer.
bool HostName(std::string& out) {
    char buffer[HOST_NAME_MAX + 2] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return false;
    out = buffer;
    return true;
}

// Finds the line where the key is followed directly by a colon, so "MemTotalX:" does not match
// "MemTotal". The number is parsed with strtoull, which skips the padding, then converted from kB
// to bytes: "MemTotal: 8000 kB" gives 8192000.
std::optional<uint64_t> MemInfoField(const std::string& text, std::string_view key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            std::string number(line.substr(key.size() + 1));
            char* stop = nullptr;
            errno = 0;
            unsigned long long kb = std::strtoull(number.c_str(), &stop, 10);
            // A line with no digits, or a number out of range, gives nullopt.
            if (stop == number.c_str() || errno != 0) return std::nullopt;
            // A kB count whose shift by 10 would overflow 64 bits saturates at UINT64_MAX instead
            // of wrapping.
            if (kb > (UINT64_MAX >> 10)) return UINT64_MAX;
            return static_cast<uint64_t>(kb) << 10;
        }
    }
    return std::nullopt;
}

// Both fields must be present. Without MemAvailable the whole call fails and leaves the outputs
// untouched.
bool PhysicalMemory(uint64_t& total, uint64_t& available) {
    auto text = ReadWholeFile(Under("/proc/meminfo"));
    if (!text) return false;
    auto t = MemInfoField(*text, "MemTotal");
    auto a = MemInfoField(*text, "MemAvailable");
    if (!t || !a) return false;
    total = *t;
    available = *a;
    return true;
}

// Converts bytes to kB, clipped to 32 bits: 5 TiB (5368709120 kB) gives 4294967295.
uint32_t SaturatedKB(uint64_t bytes) {
    uint64_t kb = bytes >> 10;
    return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(kb);
}

bool IsLinkLocal(const sockaddr* sa) {
    if (sa->sa_family == AF_INET) {
        uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
        return (a & 0xFFFF0000u) == 0xA9FE0000u;
    }
    const uint8_t* b = reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr.s6_addr;
    return b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
}

// Flag bit 1 asks for IPv4 and bit 2 for IPv6. With neither bit set, or when getifaddrs fails, the
// list stays empty. Loopback interfaces and link-local addresses are skipped.
void LoadIPAddressList(int flags, std::vector<std::string>& out) {
    out.clear();
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return;
    std::vector<InterfaceAddress> found;
    for (struct ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || (ifa->ifa_flags & IFF_LOOPBACK)) continue;
        int family = ifa->ifa_addr->sa_family;
        char text[INET6_ADDRSTRLEN] = {};
        const char* ok = nullptr;
        if (family == AF_INET && (flags & 1)) {
            if (IsLinkLocal(ifa->ifa_addr)) continue;
            // The limits 16 and 46 are the IPv4 and IPv6 text sizes, and the buffer is sized for
            // IPv6, so it fits both.
            ok = ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr, text, 16);
        } else if (family == AF_INET6 && (flags & 2)) {
            if (IsLinkLocal(ifa->ifa_addr)) continue;
            ok = ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(ifa->ifa_addr)->sin6_addr, text, 46);
        }
        if (!ok) continue;
        // An interface with no name gets index 0. Each address keeps its interface index for
        // OrderByInterface.
        found.push_back({ifa->ifa_name ? ::if_nametoindex(ifa->ifa_name) : 0u, text});
    }
    ::freeifaddrs(list);
    // found holds its own copy of each index and text, so the ifaddrs list can be freed before
    // sorting.
    OrderByInterface(found);
    for (auto& a : found) out.push_back(std::move(a.text));
}

// TZ wins whenever it is set, and an empty TZ gives "UTC". A leading ':' is dropped, and
// everything up to and including "zoneinfo/" is cut: ":/usr/share/zoneinfo/Europe/Paris" gives
// "Europe/Paris".
std::string TimezoneName() {
    if (const char* tz = std::getenv("TZ")) {
        std::string_view name(tz);
        if (name.empty()) return "UTC";
        if (name[0] == ':') name.remove_prefix(1);
        size_t z = name.find("zoneinfo/");
        if (z != std::string_view::npos) name.remove_prefix(z + 9);
        return std::string(name.empty() ? "UTC" : name);
    }
    // Next comes the target of the /etc/localtime link, taken after "zoneinfo/". A target without
    // that part falls through to /etc/timezone.
    if (auto target = ReadLink(Under("/etc/localtime"))) {
        size_t z = target->find("zoneinfo/");
        if (z != std::string::npos) return target->substr(z + 9);
    }
    if (auto text = ReadSmallFile(Under("/etc/timezone"))) {
        // Only the first line is used, with trailing spaces and carriage returns removed.
        std::string name = text->substr(0, text->find('\n'));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
        return name;
    }
    return {};
}

// Returns the kept record that equals the new one in every field, or else keeps the new one.
// Reloading an unchanged adapter list therefore hands out the same pointers, and the pool grows
// only by records not seen before.
PobraVGAEntry* Pooled(SystemInfoCache& c, PobraVGAEntry&& record) {
    for (auto& kept : c.vgaPool)
        if (*kept == record) return kept.get();
    c.vgaPool.push_back(std::make_unique<PobraVGAEntry>(std::move(record)));
    return c.vgaPool.back().get();
}

// Rebuilds vgaList from CollectVga. Old records stay in the pool, so pointers handed out earlier
// stay valid.
void LoadVGAList(SystemInfoCache& c) {
    c.vgaList.clear();
    for (auto& record : CollectVga()) c.vgaList.push_back(Pooled(c, std::move(record)));
}

}  // namespace

// Counts the distinct adapter records pooled since start or since the last reset.
size_t VgaPoolSizeForTest() { return Cache().vgaPool.size(); }

}  // namespace pobra::detail

using namespace pobra::detail;

extern "C" {

POBRA_API const char* PobraGetOSName(void) {
    // The OS caption from the full gather, cached once it is non-empty.
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().osCaption); });
}

// Built from os-release alone: NAME=Foo with VERSION_ID=12 gives "Foo 12", and a missing NAME
// gives "Linux". Without os-release nothing is cached, so the next call reads the file again.
POBRA_API const char* PobraGetOSNameShort(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().osNameShort;
        if (!member.empty()) return member.c_str();
        auto osr = ReadOsRelease();
        if (!osr) return kEmpty;
        std::string name = Get(*osr, "NAME");
        if (name.empty()) name = "Linux";
        std::string version = Get(*osr, "VERSION_ID");
        member = version.empty() ? name : name + " " + version;
        return member.c_str();
    });
}

POBRA_API const char* PobraGetOSEdition(void) {
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().osEdition); });
}

POBRA_API const char* PobraGetOSSPVersion(void) { return kEmpty; }

// VERSION_ID is cached once it is non-empty. An empty value makes every call read os-release
// again.
POBRA_API const char* PobraGetOSReleaseID(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().releaseId;
        if (member.empty())
            if (auto osr = ReadOsRelease()) member = Get(*osr, "VERSION_ID");
        return Text(member);
    });
}

// Once a non-zero width is cached, it is returned as is. On the first gather, the value is passed
// on only if it is 32 or 64; anything else gives 0.
POBRA_API int PobraGetOSArchitecture(void) {
    return Guard<int>(0, [] {
        SystemInfoCache& c = Cache();
        if (c.osArchitecture != 0) return c.osArchitecture;
        if (!GatherSystemInfo()) return 0;
        return c.osArchitecture == 64 || c.osArchitecture == 32 ? c.osArchitecture : 0;
    });
}

POBRA_API const char* PobraGetKernelVersion(void) {
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().kernelVersion); });
}

POBRA_API const char* PobraGetBuildNumber(void) {
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().buildNumber); });
}

// Cached once non-empty, and built by ArchitectureName from the uname machine field.
POBRA_API const char* PobraGetCPUArchitectureName(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().cpuArchitectureName;
        if (!member.empty()) return member.c_str();
        struct utsname u {};
        if (::uname(&u) != 0) return kEmpty;
        member = ArchitectureName(u.machine);
        return Text(member);
    });
}

POBRA_API const char* PobraGetCPUName(void) {
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().cpuName); });
}
// The DMI values come from the full gather. A file that cannot be read leaves its member empty, so
// every call gathers again.
POBRA_API const char* PobraGetPCModelName(void) {
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().pcModelName); });
}
POBRA_API const char* PobraGetPCVendorName(void) {
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().pcVendorName); });
}
POBRA_API const char* PobraGetPCSerialNumber(void) {
    return Guard<const char*>(kEmpty, [] { return KeptUntilNonEmpty(Cache().pcSerialNumber); });
}

// The member is cleared first, so a failed lookup gives kEmpty rather than an older name. The
// buffer starts at the sysconf size, or 16384 when none is reported. It doubles on ERANGE until it
// reaches 1 MiB: 16384 doubled six times is 1048576.
POBRA_API const char* PobraGetUserName(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().userName;
        member.clear();
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        struct passwd pw {};
        struct passwd* result = nullptr;
        while (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &result) == ERANGE &&
               buffer.size() < (1u << 20))
            buffer.resize(buffer.size() * 2);
        // result stays null when the effective user has no entry or every attempt failed.
        if (result && result->pw_name) member = result->pw_name;
        return Text(member);
    });
}

// Takes the short name before the first dot: "host.example.org" gives "host". The member is
// cleared first, so a gethostname failure gives kEmpty.
POBRA_API const char* PobraGetPCName(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().pcName;
        member.clear();
        std::string host;
        if (HostName(host)) member = host.substr(0, host.find('.'));
        return Text(member);
    });
}

// A host name with a dot gives the part after the first dot. Otherwise the canonical name from
// resolving the host is split the same way. A failed resolution, or a canonical name with no dot,
// stores empty.
POBRA_API const char* PobraGetDomainName(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().domainName;
        std::string host;
        // The member is not cleared here, so a gethostname failure returns the value stored by an
        // earlier call.
        if (!HostName(host)) return Text(member);
        size_t dot = host.find('.');
        if (dot != std::string::npos) {
            member = host.substr(dot + 1);
            return Text(member);
        }
        std::string domain;
        struct addrinfo hints {};
        hints.ai_flags = AI_CANONNAME;
        hints.ai_family = AF_UNSPEC;
        struct addrinfo* info = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &info) == 0 && info) {
            if (info->ai_canonname) {
                std::string canonical = info->ai_canonname;
                size_t d = canonical.find('.');
                if (d != std::string::npos) domain = canonical.substr(d + 1);
            }
            ::freeaddrinfo(info);
        }
        member = domain;
        return Text(member);
    });
}

POBRA_API const char* PobraGetTimezoneName(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().timezoneName;
        // Recomputed on every call, so a change to TZ is seen.
        member = TimezoneName();
        return Text(member);
    });
}

POBRA_API int PobraGetTimezoneOffset(void) {
    return Guard<int>(0, [] {
        ::tzset();
        // After tzset, ::timezone holds the standard-time offset in seconds west of UTC. It is
        // negated and turned into minutes, so -3600 (one hour east) gives 60 before WrapOffset.
        int offset = WrapOffset(-static_cast<long long>(::timezone) / 60);
        Cache().timezoneOffset = offset;
        return offset;
    });
}

// Returns kB, not bytes: 8192000 cached bytes give 8000. A failed read returns 0 and caches
// nothing, so the next call reads again.
POBRA_API uint64_t PobraGetMemorySize(void) {
    return Guard<uint64_t>(0, [] {
        SystemInfoCache& c = Cache();
        if (c.totalMemoryBytes == 0) {
            uint64_t total = 0, available = 0;
            if (!PhysicalMemory(total, available)) return uint64_t{0};
            c.totalMemoryBytes = total;
        }
        return c.totalMemoryBytes >> 10;
    });
}

// Read fresh on every call. usedRatio is (total - available) / total, so 8 GiB total with 2 GiB
// available gives 0.75; available at or above total gives 0. Returns 1 on success, and 0 for a
// null info or a failed read, leaving info untouched.
POBRA_API int PobraGetMemoryInformation(PobraMemoryInformation* info) {
    return Guard<int>(0, [info] {
        if (!info) return 0;
        uint64_t total = 0, available = 0;
        if (!PhysicalMemory(total, available)) return 0;
        info->totalKB = SaturatedKB(total);
        info->availableKB = SaturatedKB(available);
        uint64_t used = available < total ? total - available : 0;
        info->usedRatio = total == 0 ? 0.0 : static_cast<double>(used) / static_cast<double>(total);
        return 1;
    });
}

// Uses the environment's first preferred language, and shares localeName with
// PobraGetSystemLocaleName.
POBRA_API const char* PobraGetLocaleName(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().localeName;
        member = LocaleNameOf(FirstPreferred());
        return Text(member);
    });
}

POBRA_API const char* PobraGetLocaleLanguage(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().localeLanguage;
        member = CutLanguage(FirstPreferred());
        return Text(member);
    });
}

// Index 0 rebuilds the list from the environment. Other indices read the list built by the last
// index-0 call, so enumeration must start at 0. An index past the end gives kEmpty.
POBRA_API const char* PobraEnumLocaleLanguage(unsigned int index) {
    return Guard<const char*>(kEmpty, [index] {
        std::vector<std::string>& list = Cache().uiLanguages;
        if (index == 0) {
            list.clear();
            for (const std::string& entry : PreferredLanguagesFromEnvironment()) list.push_back(CutLanguage(entry));
        }
        return index < list.size() ? Text(list[index]) : kEmpty;
    });
}

POBRA_API const char* PobraGetLocaleCountry(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().country;
        // The two-letter country code of the environment's LC_ADDRESS locale.
        member = LocaleInfo(LC_ADDRESS_MASK, "", _NL_ADDRESS_COUNTRY_AB2);
        return Text(member);
    });
}

POBRA_API const char* PobraGetLocaleDecimalSeparator(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().decimalSeparator;
        // Uses the environment's numeric locale. The System variants below read the system file
        // instead.
        member = LocaleInfo(LC_NUMERIC_MASK, "", RADIXCHAR);
        return Text(member);
    });
}

POBRA_API const char* PobraGetLocaleThousandSeparator(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().thousandSeparator;
        member = LocaleInfo(LC_NUMERIC_MASK, "", THOUSEP);
        return Text(member);
    });
}

// Reads LANG from the system locale file, not the environment, and writes the same member as
// PobraGetLocaleName.
POBRA_API const char* PobraGetSystemLocaleName(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().localeName;
        member = LocaleNameOf(SystemLocaleRaw());
        return Text(member);
    });
}

POBRA_API const char* PobraGetSystemLocaleLanguage(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().localeLanguage;
        member = CutLanguage(LocaleNameOf(SystemLocaleRaw()));
        return Text(member);
    });
}

POBRA_API const char* PobraGetSystemLocaleDecimalSeparator(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().decimalSeparator;
        // The locale named in the system file must be installed. Otherwise newlocale fails and the
        // result is kEmpty.
        member = LocaleInfo(LC_NUMERIC_MASK, SystemNumericLocale().c_str(), RADIXCHAR);
        return Text(member);
    });
}

POBRA_API const char* PobraGetSystemLocaleThousandSeparator(void) {
    return Guard<const char*>(kEmpty, [] {
        std::string& member = Cache().thousandSeparator;
        member = LocaleInfo(LC_NUMERIC_MASK, SystemNumericLocale().c_str(), THOUSEP);
        return Text(member);
    });
}

// Flags are used only at index 0, where the list is reloaded. Later indices read that list,
// whatever flags they pass.
POBRA_API const char* PobraEnumIPAddress(int flags, unsigned int index) {
    return Guard<const char*>(kEmpty, [flags, index] {
        std::vector<std::string>& list = Cache().ipAddresses;
        if (index == 0) LoadIPAddressList(flags, list);
        return index < list.size() ? Text(list[index]) : kEmpty;
    });
}

// The list is loaded only while it is empty, and only PobraGetVGAOfScreen refreshes it. Returned
// records live in the pool and must not be freed.
POBRA_API PobraVGAEntry* PobraEnumVGA(unsigned int index) {
    return Guard<PobraVGAEntry*>(nullptr, [index]() -> PobraVGAEntry* {
        SystemInfoCache& c = Cache();
        if (c.vgaList.empty()) LoadVGAList(c);
        return index < c.vgaList.size() ? c.vgaList[index] : nullptr;
    });
}

// Reloads the adapter list, then returns the first adapter with any child key found anywhere
// inside screenId; for example, key "abc" matches id "x-abc-1". A null id or no match gives
// nullptr.
POBRA_API PobraVGAEntry* PobraGetVGAOfScreen(const char* screenId) {
    return Guard<PobraVGAEntry*>(nullptr, [screenId]() -> PobraVGAEntry* {
        if (!screenId) return nullptr;
        SystemInfoCache& c = Cache();
        LoadVGAList(c);
        std::string_view id(screenId);
        for (PobraVGAEntry* adapter : c.vgaList)
            for (const std::string& key : adapter->childKeys)
                if (id.find(key) != std::string_view::npos) return adapter;
        return nullptr;
    });
}

}  // extern "C"
