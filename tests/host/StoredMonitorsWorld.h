#pragma once
// A simulated world of two monitors that hold their stored documents (so that the agent makes
// their profiles): a G5 "PX3301" 10000001 and a V5 "PX3306" 20000002, each on a screen of its
// own. The store bytes are made by the agent's own writer (StoredDocument.h) into files below the
// root, which the world names.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "../agent/StoredDocument.h"

namespace lxtest {

// The world's XML; the first screen is firstWidth pixels wide (a second call with another width
// is a screen change). Throws when the store bytes cannot be made or written.
inline std::string StoredMonitorsWorld(const std::filesystem::path& root, int firstWidth = 1920) {
    const struct {
        lxsim::Preset preset;
        const char *serial, *product, *file;
    } monitors[] = {{lxsim::Preset::SelfCalibrationG5, "10000001", "PX3301", "g5.bin"},
                    {lxsim::Preset::SelfCalibrationV5, "20000002", "PX3306", "v5.bin"}};
    for (const auto& m : monitors) {
        if (std::filesystem::exists(root / m.file)) continue;
        const std::string store = StoreBytes(m.preset, m.serial, m.product, root / "scratch");
        std::ofstream out(root / m.file, std::ios::binary);
        out << store;
        out.close();
        if (store.empty() || !out) throw std::runtime_error(std::string("cannot make the store of ") + m.serial);
    }
    const std::string width = std::to_string(firstWidth);
    return "<LxSim>\n"
           "  <Monitor preset=\"SelfCalibrationG5\" serial=\"10000001\" product=\"PX3301\">\n"
           "    <StoreBlocks file=\"" + (root / "g5.bin").string() + "\"/>\n  </Monitor>\n"
           "  <Monitor preset=\"SelfCalibrationV5\" serial=\"20000002\" product=\"PX3306\">\n"
           "    <StoreBlocks file=\"" + (root / "v5.bin").string() + "\"/>\n  </Monitor>\n"
           "  <Screen monitorSerial=\"10000001\" monitorProduct=\"PX3301\" x=\"0\" y=\"0\" width=\"" + width +
           "\" height=\"1080\"/>\n"
           "  <Screen monitorSerial=\"20000002\" monitorProduct=\"PX3306\" x=\"" + width +
           "\" y=\"0\" width=\"1920\" height=\"1080\"/>\n"
           "</LxSim>\n";
}

}  // namespace lxtest
