// pobra-dump [section...]: prints what libpobra reports about this machine, one "key=value" line
// per fact and one tab-separated line per snapshot entry. Sections: facts locale ip vga apps
// windows printers processes usb (all when none is named).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "pobra.h"

namespace {

// Every string fact goes through this helper so each one prints as a single key=value line.
// Numeric facts call printf directly with a format suited to their type.
void Fact(const char* key, const char* value) { std::printf("%s=%s\n", key, value); }

void Facts() {
    // Printed as eight zero-padded hex digits, so every version value has the same width.
    std::printf("Version=0x%08x\n", PobraVersion());
    std::printf("OSKind=%d\n", PobraGetOSKind());
    Fact("OSName", PobraGetOSName());
    Fact("OSNameShort", PobraGetOSNameShort());
    Fact("OSEdition", PobraGetOSEdition());
    Fact("OSSPVersion", PobraGetOSSPVersion());
    Fact("OSReleaseID", PobraGetOSReleaseID());
    std::printf("OSArchitecture=%d\n", PobraGetOSArchitecture());
    Fact("KernelVersion", PobraGetKernelVersion());
    Fact("BuildNumber", PobraGetBuildNumber());
    Fact("CPUArchitectureName", PobraGetCPUArchitectureName());
    Fact("CPUName", PobraGetCPUName());
    Fact("PCModelName", PobraGetPCModelName());
    Fact("PCVendorName", PobraGetPCVendorName());
    Fact("PCSerialNumber", PobraGetPCSerialNumber());
    Fact("UserName", PobraGetUserName());
    Fact("PCName", PobraGetPCName());
    Fact("DomainName", PobraGetDomainName());
    Fact("TimezoneName", PobraGetTimezoneName());
    std::printf("TimezoneOffset=%d\n", PobraGetTimezoneOffset());
    // PRIu64 from <cinttypes> is the portable printf conversion for uint64_t.
    std::printf("MemorySize=%" PRIu64 "\n", PobraGetMemorySize());
    // Zero-initialised so the struct holds defined values before the call fills it.
    PobraMemoryInformation info{};
    // On success this prints total KB and available KB, tab-separated, then the used ratio to four
    // decimals. On failure the key still appears with an empty value, so the set of keys stays the
    // same either way.
    if (PobraGetMemoryInformation(&info))
        std::printf("MemoryInformation=%u\t%u\t%.4f\n", info.totalKB, info.availableKB, info.usedRatio);
    else
        std::printf("MemoryInformation=\n");
}

void Locale() {
    Fact("LocaleName", PobraGetLocaleName());
    Fact("LocaleLanguage", PobraGetLocaleLanguage());
    Fact("LocaleCountry", PobraGetLocaleCountry());
    Fact("LocaleDecimalSeparator", PobraGetLocaleDecimalSeparator());
    Fact("LocaleThousandSeparator", PobraGetLocaleThousandSeparator());
    Fact("SystemLocaleName", PobraGetSystemLocaleName());
    Fact("SystemLocaleLanguage", PobraGetSystemLocaleLanguage());
    Fact("SystemLocaleDecimalSeparator", PobraGetSystemLocaleDecimalSeparator());
    Fact("SystemLocaleThousandSeparator", PobraGetSystemLocaleThousandSeparator());
    // Walks indices from 0 and stops at the first empty string. The result is dereferenced before
    // the check, so this loop needs a non-null string even past the end.
    for (unsigned i = 0;; ++i) {
        const char* language = PobraEnumLocaleLanguage(i);
        if (!*language) break;
        // One line per language, so the UILanguage key repeats.
        Fact("UILanguage", language);
    }
}

void Ip() {
    // Flag values 1, 2 and 3 are each enumerated in full, and the flag is echoed in the key, as in
    // IPAddress.2=... An address returned under two flags therefore prints twice.
    for (int flags = 1; flags <= 3; ++flags)
        for (unsigned i = 0;; ++i) {
            const char* address = PobraEnumIPAddress(flags, i);
            if (!*address) break;
            std::printf("IPAddress.%d=%s\n", flags, address);
        }
}

void Vga() {
    // Unlike the string lists, the VGA list ends at a null entry, not at an empty string.
    for (unsigned i = 0;; ++i) {
        PobraVGAEntry* a = PobraEnumVGA(i);
        if (!a) break;
        // Six tab-separated fields in a fixed order; the VRAM size is printed with PRIu64.
        std::printf("vga=%s\t%s\t%s\t%s\t%" PRIu64 "\t%s\n", PobraGetVGAName(a), PobraGetVGAVendor(a),
                    PobraGetVGADriverName(a), PobraGetVGADriverVersion(a), PobraGetVGAVRAMSize(a),
                    PobraGetVGADeviceLocationID(a));
    }
}

// Shared driver for the five snapshot sections. It takes the snapshot already created, an
// index-based enumerator, and a printer for one entry.
template <class Enum, class Print>
void Snapshot(const char* kind, void* snapshot, Enum enumerate, Print print) {
    // A failed creation prints a single "kind=null" line. An empty but valid snapshot prints
    // nothing, which keeps the two cases apart.
    if (!snapshot) {
        std::printf("%s=null\n", kind);
        return;
    }
    for (unsigned i = 0;; ++i) {
        void* e = enumerate(snapshot, i);
        if (!e) break;
        // Only the "kind=" prefix is written here. Each printer must finish its own line with a
        // newline.
        std::printf("%s=", kind);
        print(e);
    }
    // The snapshot is released only after the last entry is printed, because the entries come from
    // it. This point is reached only for a non-null snapshot.
    PobraReleaseSnapshot(snapshot);
}

}  // namespace

int main(int argc, char** argv) {
    // Duplicate names collapse in the set, and unknown names are ignored.
    std::set<std::string> sections(argv + 1, argv + argc);
    // An empty set selects every section. Sections run in main's fixed order, not argument order:
    // "pobra-dump usb ip" prints ip before usb.
    auto want = [&](const char* s) { return sections.empty() || sections.count(s); };
    if (want("facts")) Facts();
    if (want("locale")) Locale();
    if (want("ip")) Ip();
    if (want("vga")) Vga();
    // The snapshot is created inside the argument list, so it is only built when its section is
    // wanted.
    if (want("apps"))
        Snapshot("app", PobraCreateInstalledApplicationSnapshot(), PobraEnumInstalledApplication, [](void* e) {
            std::printf("%s\t%s\n", PobraGetApplicationName(e), PobraGetApplicationVersion(e));
        });
    if (want("windows"))
        Snapshot("window", PobraCreateCurrentApplicationWindowSnapshot(), PobraEnumApplicationWindow, [](void* e) {
            std::printf("%s\t%s\t%s\t%d\t%s\n", PobraGetApplicationWindowTitle(e), PobraGetApplicationWindowProcessName(e),
                        PobraGetApplicationWindowLocalizedName(e), PobraIsActiveApplicationWindow(e),
                        PobraGetApplicationWindowClassName(e));
        });
    if (want("printers"))
        Snapshot("printer", PobraCreatePrinterSnapshot(), PobraEnumPrinter, [](void* e) {
            std::printf("%s\t%s\t%s\t%d\n", PobraGetPrinterName(e), PobraGetPrinterDriverName(e),
                        PobraGetPrinterDriverVersion(e), PobraGetPrinterDefault(e));
        });
    if (want("processes"))
        Snapshot("process", PobraCreateRunningProcessSnapshot(), PobraEnumRunningProcess, [](void* e) {
            std::printf("%d\t%s\t%s\n", PobraGetProcessPID(e), PobraGetProcessName(e), PobraGetProcessCommand(e));
        });
    if (want("usb"))
        Snapshot("usb", PobraCreateUSBDeviceSnapshot(), PobraEnumUSBDevice, [](void* e) {
            // IDs are masked to 16 bits and printed as four hex digits: 0x1234 prints 1234, and -1
            // prints ffff.
            std::printf("%s\t%04x\t%04x\t%d\n", PobraGetUSBDeviceName(e), PobraGetUSBDeviceVendorID(e) & 0xFFFF,
                        PobraGetUSBDeviceProductID(e) & 0xFFFF, PobraGetUSBDeviceBcdDevice(e));
        });
    // The exit status is 0 whatever any section reported.
    return 0;
}
