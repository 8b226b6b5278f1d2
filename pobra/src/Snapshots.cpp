// The library entry points, the snapshot enumerators and the entry getters.
#include "Detail.h"
#include "pobra.h"

using namespace pobra::detail;

namespace {

// A snapshot crosses the C interface as void* and is cast back to the base first. dynamic_cast
// then rejects a snapshot of another kind with nullptr, and an index out of range also gives
// nullptr. The const is dropped only to fit the void* return type.
template <class Snapshot>
void* EnumOf(void* snapshot, unsigned index) {
    if (!snapshot) return nullptr;
    auto* typed = dynamic_cast<Snapshot*>(static_cast<PobraSnapshot*>(snapshot));
    if (!typed) return nullptr;
    return const_cast<void*>(static_cast<const void*>(typed->at(index)));
}

// No check is possible here, so the entry must come from the enumerator of the matching kind.
template <class Entry>
const Entry* As(const void* entry) {
    return static_cast<const Entry*>(entry);
}

// Empty strings come back as kEmpty, as Text does in the facts code.
const char* Str(const std::string& s) { return s.empty() ? kEmpty : s.c_str(); }

// Moves each entry into its own heap object so that entry pointers never move. The snapshot is
// converted to the base before it becomes void*, which is the type EnumOf and PobraReleaseSnapshot
// cast it back to.
template <class Snapshot, class Entry>
void* Wrap(std::vector<Entry> entries) {
    std::vector<std::unique_ptr<Entry>> owned;
    owned.reserve(entries.size());
    for (auto& e : entries) owned.push_back(std::make_unique<Entry>(std::move(e)));
    return static_cast<PobraSnapshot*>(new Snapshot(std::move(owned)));
}

// When /proc cannot be read or the process list is empty, the result is nullptr rather than an
// empty snapshot.
void* ProcessSnapshot(bool simplified) {
    auto list = CollectProcesses(simplified);
    if (!list || list->empty()) return nullptr;
    std::vector<PobraProcessEntry> entries;
    entries.reserve(list->size());
    for (auto& p : *list) entries.push_back({std::move(p.name), p.pid, std::move(p.command)});
    return Wrap<PobraProcessSnapshot>(std::move(entries));
}

}  // namespace

namespace pobra::detail {
// Snapshot builders for the other sources.
void* MakeWindowSnapshot(std::vector<PobraApplicationWindowEntry> entries) {
    return Wrap<PobraApplicationWindowSnapshot>(std::move(entries));
}
void* MakePrinterSnapshot(std::vector<PobraPrinterEntry> entries) {
    return Wrap<PobraPrinterSnapshot>(std::move(entries));
}
}  // namespace pobra::detail

extern "C" {

POBRA_API unsigned int PobraVersion(void) { return 0x01080103u; }
POBRA_API int PobraGetOSKind(void) { return 1; }

// Deletes through the virtual destructor, which frees all entries; a null pointer is accepted
// because deleting nullptr does nothing. Entry pointers from this snapshot are invalid afterwards.
POBRA_API void PobraReleaseSnapshot(void* snapshot) {
    delete static_cast<PobraSnapshot*>(snapshot);
}

// Each enumerator returns nullptr for a null snapshot, a snapshot of a different kind or an index
// past the end.
POBRA_API void* PobraEnumInstalledApplication(void* s, unsigned int i) { return EnumOf<PobraApplicationSnapshot>(s, i); }
POBRA_API void* PobraEnumApplicationWindow(void* s, unsigned int i) { return EnumOf<PobraApplicationWindowSnapshot>(s, i); }
POBRA_API void* PobraEnumPrinter(void* s, unsigned int i) { return EnumOf<PobraPrinterSnapshot>(s, i); }
POBRA_API void* PobraEnumRunningProcess(void* s, unsigned int i) { return EnumOf<PobraProcessSnapshot>(s, i); }
POBRA_API void* PobraEnumUSBDevice(void* s, unsigned int i) { return EnumOf<PobraUSBSnapshot>(s, i); }
POBRA_API void* PobraEnumLoadedKEXT(void* s, unsigned int i) { return EnumOf<PobraKEXTSnapshot>(s, i); }

// Read from the dpkg status file. A file that cannot be read, or a failed parse, gives nullptr.
POBRA_API void* PobraCreateInstalledApplicationSnapshot(void) {
    return Guard<void*>(nullptr, []() -> void* {
        auto text = ReadWholeFile(Under("/var/lib/dpkg/status"));
        if (!text) return nullptr;
        auto entries = ParseDpkgStatus(*text);
        if (!entries) return nullptr;
        return Wrap<PobraApplicationSnapshot>(std::move(*entries));
    });
}

POBRA_API void* PobraCreateRunningProcessSnapshot(void) {
    return Guard<void*>(nullptr, [] { return ProcessSnapshot(false); });
}

// Names come from the executable link only, and commands are empty.
POBRA_API void* PobraCreateRunningProcessSnapshotSimplified(void) {
    return Guard<void*>(nullptr, [] { return ProcessSnapshot(true); });
}

POBRA_API void* PobraCreateUSBDeviceSnapshot(void) {
    return Guard<void*>(nullptr, []() -> void* {
        auto entries = CollectUsb();
        if (!entries) return nullptr;
        return Wrap<PobraUSBSnapshot>(std::move(*entries));
    });
}

POBRA_API void* PobraCreateLoadedKEXTSnapshot(void) { return nullptr; }

// Bit 1 of flags selects the simplified names, and the name must equal a process name exactly.
// Each call reads /proc afresh. A null or empty name gives 0.
POBRA_API int PobraIsProcessRunning(const char* name, int flags) {
    return Guard<int>(0, [name, flags] {
        if (!name || !*name) return 0;
        auto list = CollectProcesses((flags & 1) != 0);
        if (!list) return 0;
        std::string_view wanted(name);
        for (const auto& p : *list)
            if (p.name == wanted) return 1;
        return 0;
    });
}

// For a null entry these getters return kEmpty, -1 or 0. Otherwise they read the field of the
// entry's own kind.
POBRA_API const char* PobraGetApplicationName(const void* e) { return e ? Str(As<PobraApplicationEntry>(e)->name) : kEmpty; }
POBRA_API const char* PobraGetApplicationVersion(const void* e) { return e ? Str(As<PobraApplicationEntry>(e)->version) : kEmpty; }

POBRA_API const char* PobraGetApplicationWindowTitle(const void* e) { return e ? Str(As<PobraApplicationWindowEntry>(e)->title) : kEmpty; }
POBRA_API const char* PobraGetApplicationWindowProcessName(const void* e) { return e ? Str(As<PobraApplicationWindowEntry>(e)->processName) : kEmpty; }
POBRA_API const char* PobraGetApplicationWindowLocalizedName(const void* e) { return e ? Str(As<PobraApplicationWindowEntry>(e)->localizedName) : kEmpty; }
POBRA_API int PobraIsActiveApplicationWindow(const void* e) { return e && As<PobraApplicationWindowEntry>(e)->active ? 1 : 0; }
POBRA_API const char* PobraGetApplicationWindowClassName(const void* e) { return e ? Str(As<PobraApplicationWindowEntry>(e)->className) : kEmpty; }

POBRA_API const char* PobraGetPrinterName(const void* e) { return e ? Str(As<PobraPrinterEntry>(e)->name) : kEmpty; }
POBRA_API const char* PobraGetPrinterDriverName(const void* e) { return e ? Str(As<PobraPrinterEntry>(e)->driverName) : kEmpty; }
POBRA_API const char* PobraGetPrinterDriverVersion(const void* e) { return e ? Str(As<PobraPrinterEntry>(e)->driverVersion) : kEmpty; }
POBRA_API int PobraGetPrinterDefault(const void* e) { return e && As<PobraPrinterEntry>(e)->isDefault ? 1 : 0; }

POBRA_API const char* PobraGetProcessName(const void* e) { return e ? Str(As<PobraProcessEntry>(e)->name) : kEmpty; }
POBRA_API int PobraGetProcessPID(const void* e) { return e ? As<PobraProcessEntry>(e)->pid : -1; }
POBRA_API const char* PobraGetProcessCommand(const void* e) { return e ? Str(As<PobraProcessEntry>(e)->command) : kEmpty; }

POBRA_API const char* PobraGetUSBDeviceName(const void* e) { return e ? Str(As<PobraUSBDeviceEntry>(e)->name) : kEmpty; }
POBRA_API int PobraGetUSBDeviceVendorID(const void* e) { return e ? As<PobraUSBDeviceEntry>(e)->vendorId : -1; }
POBRA_API int PobraGetUSBDeviceProductID(const void* e) { return e ? As<PobraUSBDeviceEntry>(e)->productId : -1; }
// Returns the entry's release field.
POBRA_API int PobraGetUSBDeviceBcdDevice(const void* e) { return e ? As<PobraUSBDeviceEntry>(e)->release : -1; }

POBRA_API const char* PobraGetVGAName(const void* e) { return e ? Str(As<PobraVGAEntry>(e)->name) : kEmpty; }
POBRA_API const char* PobraGetVGAVendor(const void* e) { return e ? Str(As<PobraVGAEntry>(e)->vendor) : kEmpty; }
POBRA_API const char* PobraGetVGADriverName(const void* e) { return e ? Str(As<PobraVGAEntry>(e)->driverName) : kEmpty; }
POBRA_API const char* PobraGetVGADriverVersion(const void* e) { return e ? Str(As<PobraVGAEntry>(e)->driverVersion) : kEmpty; }
// Stored in bytes and returned in kB: 268435456 bytes give 262144.
POBRA_API uint64_t PobraGetVGAVRAMSize(const void* e) { return e ? As<PobraVGAEntry>(e)->memoryBytes >> 10 : 0; }
POBRA_API const char* PobraGetVGADeviceLocationID(const void* e) { return e ? Str(As<PobraVGAEntry>(e)->locationId) : kEmpty; }

POBRA_API const char* PobraGetKEXTName(const void* e) { return e ? Str(As<PobraKEXTEntry>(e)->name) : kEmpty; }
POBRA_API const char* PobraGetKEXTVersion(const void* e) { return e ? Str(As<PobraKEXTEntry>(e)->version) : kEmpty; }

}  // extern "C"
