// Printers the print system knows, from libcups.
#include <cups/cups.h>

#include "Detail.h"
#include "pobra.h"

namespace pobra::detail {

void* MakePrinterSnapshot(std::vector<PobraPrinterEntry> entries);

namespace {
constexpr unsigned long kDiscovered = 0x1000000;  // a temporary queue found on the network
}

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
        cups_dest_t* list = nullptr;
        int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
        for (int i = 0; i < count && list; ++i) {
            PrinterDest d;
            d.name = list[i].name ? list[i].name : "";
            d.isInstance = list[i].instance != nullptr;
            for (int k = 0; k < list[i].num_options; ++k)
                if (list[i].options[k].name && list[i].options[k].value)
                    d.options[list[i].options[k].name] = list[i].options[k].value;
            dests.push_back(std::move(d));
        }
        if (list) cupsFreeDests(count, list);
        std::optional<std::string> defaultName;
        if (!dests.empty())
            if (cups_dest_t* def = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
                if (def->name) defaultName = def->name;
                cupsFreeDests(1, def);
            }
        return MakePrinterSnapshot(BuildPrinterEntries(dests, defaultName));
    });
}
