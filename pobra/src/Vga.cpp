// Display adapters from the DRM class in sysfs.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>

#include "Detail.h"

namespace pobra::detail {

namespace {
// Accepts only "card" followed by digits and nothing else: "card0" → 0. Connector names like
// "card0-HDMI-A-1" fail here.
bool CardNumber(const std::string& name, long& number) {
    if (name.size() <= 4 || name.compare(0, 4, "card") != 0) return false;
    for (size_t i = 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    number = std::strtol(name.c_str() + 4, nullptr, 10);
    return true;
}
}  // namespace

std::vector<PobraVGAEntry> CollectVga() {
    std::string base = Under("/sys/class/drm");
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return {};
    std::vector<std::pair<long, std::string>> cards;
    std::vector<std::string> connectors;
    while (struct dirent* ent = ::readdir(dir)) {
        std::string name = ent->d_name;
        long number = 0;
        // Any other "card" name containing a dash counts as a connector; names such as
        // "renderD128" fall through both tests.
        if (CardNumber(name, number)) cards.emplace_back(number, name);
        else if (name.compare(0, 4, "card") == 0 && name.find('-') != std::string::npos) connectors.push_back(name);
    }
    ::closedir(dir);
    // Pairs compare by number first, so card2 precedes card10.
    std::sort(cards.begin(), cards.end());
    std::sort(connectors.begin(), connectors.end());

    std::vector<PobraVGAEntry> list;
    for (const auto& [number, card] : cards) {
        std::string device = base + "/" + card + "/device";
        PobraVGAEntry e;
        long vendor = ParseHex(ReadSmallFile(device + "/vendor", 64).value_or(""));
        long product = ParseHex(ReadSmallFile(device + "/device", 64).value_or(""));
        if (vendor >= 0) {
            // The vendor name is looked up even when the device id is unreadable; the device name
            // is taken only when product was parsed.
            IdNames names = LookupPciIds(static_cast<unsigned>(vendor), static_cast<unsigned>(product < 0 ? 0x10000 : product));
            e.vendor = names.vendor;
            if (product >= 0) e.name = names.device;
        }
        if (auto driver = ReadLink(device + "/driver")) e.driverName = BaseName(*driver);
        // driver/module resolves to the module directory, whose base name selects
        // /sys/module/<name>/version; the version is left unset when that file cannot be read.
        if (auto module = ReadLink(device + "/driver/module"))
            if (auto version = ReadSmallFile(Under("/sys/module/") + BaseName(*module) + "/version", 256))
                e.driverVersion = *version;
        if (auto vram = ReadSmallFile(device + "/mem_info_vram_total", 64)) {
            char* end = nullptr;
            unsigned long long bytes = std::strtoull(vram->c_str(), &end, 10);
            // end moves only when digits were read, so memoryBytes is set only for a numeric
            // value.
            if (end != vram->c_str()) e.memoryBytes = bytes;
        }
        // The prefix ends with '-', so "card1-" does not collect the connectors of card10.
        std::string prefix = card + "-";
        for (const std::string& c : connectors)
            if (c.compare(0, prefix.size(), prefix) == 0) {
                auto status = ReadSmallFile(base + "/" + c + "/status", 64);
                // Only connectors whose status reads exactly "connected" are listed.
                if (status && *status == "connected") e.childKeys.push_back(c);
            }
        if (char* real = ::realpath(device.c_str(), nullptr)) {
            // locationId is the last component of the resolved device directory.
            e.locationId = BaseName(real);
            ::free(real);
        }
        list.push_back(std::move(e));
    }
    return list;
}

}  // namespace pobra::detail
