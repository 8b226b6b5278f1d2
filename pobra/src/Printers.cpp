// Printers the print system knows, from libcups, opened on first use.
#include <cups/cups.h>
#include <dlfcn.h>

#include "Detail.h"
#include "pobra.h"

namespace pobra::detail {

void* MakePrinterSnapshot(std::vector<PobraPrinterEntry> entries);

namespace {
constexpr unsigned long kDiscovered = 0x1000000;  // a temporary queue found on the network

// The three calls of libcups a snapshot makes. The library stays open once opened; without it
// (or without one of the calls) every snapshot lists no printer.
struct Cups {
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    bool usable() const { return getDests2 && getNamedDest && freeDests; }
};

// The lambda runs once, on the first call, and the library handle is never closed. A missing
// library leaves all three pointers null, so usable() is false.
const Cups& OpenCups() {
    static const Cups cups = [] {
        Cups c;
        void* library = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!library) return c;
        c.getDests2 = reinterpret_cast<decltype(&cupsGetDests2)>(dlsym(library, "cupsGetDests2"));
        c.getNamedDest = reinterpret_cast<decltype(&cupsGetNamedDest)>(dlsym(library, "cupsGetNamedDest"));
        c.freeDests = reinterpret_cast<decltype(&cupsFreeDests)>(dlsym(library, "cupsFreeDests"));
        return c;
    }();
    return cups;
}
}

// Skips instances of a destination and destinations whose printer-type has the kDiscovered bit;
// strtoul with base 0 accepts decimal or 0x text. The default flag needs an exact name match.
std::vector<PobraPrinterEntry> BuildPrinterEntries(const std::vector<PrinterDest>& dests,
                                                   const std::optional<std::string>& defaultName) {
    std::vector<PobraPrinterEntry> entries;
    for (const PrinterDest& d : dests) {
        if (d.isInstance) continue;
        auto type = d.options.find("printer-type");
        if (type != d.options.end() && (std::strtoul(type->second.c_str(), nullptr, 0) & kDiscovered)) continue;
        PobraPrinterEntry e;
        e.name = d.name;
        auto model = d.options.find("printer-make-and-model");
        if (model != d.options.end()) e.driverName = model->second;
        e.isDefault = defaultName && *defaultName == d.name;
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace pobra::detail

using namespace pobra::detail;

extern "C" POBRA_API void* PobraCreatePrinterSnapshot(void) {
    return Guard<void*>(nullptr, [] {
        std::vector<PrinterDest> dests;
        const Cups& cups = OpenCups();
        cups_dest_t* list = nullptr;
        // Without usable calls the count is 0, and an empty but non-null snapshot is still
        // returned.
        int count = cups.usable() ? cups.getDests2(CUPS_HTTP_DEFAULT, &list) : 0;
        for (int i = 0; i < count && list; ++i) {
            PrinterDest d;
            // Everything is copied out of the CUPS array because it is freed right after. A null
            // name becomes "".
            d.name = list[i].name ? list[i].name : "";
            d.isInstance = list[i].instance != nullptr;
            for (int k = 0; k < list[i].num_options; ++k)
                if (list[i].options[k].name && list[i].options[k].value)
                    d.options[list[i].options[k].name] = list[i].options[k].value;
            dests.push_back(std::move(d));
        }
        if (list) cups.freeDests(count, list);
        std::optional<std::string> defaultName;
        // A null name and a null instance ask CUPS for the default destination. It is queried only
        // when at least one destination exists, and freed as a one-element array.
        if (!dests.empty())
            if (cups_dest_t* def = cups.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
                if (def->name) defaultName = def->name;
                cups.freeDests(1, def);
            }
        return MakePrinterSnapshot(BuildPrinterEntries(dests, defaultName));
    });
}
