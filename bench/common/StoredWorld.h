#pragma once
// A simulated world of any number of monitors whose stores hold a monitor-information document
// made by the agent's own writer (tests/agent/StoredDocument.h), G5 and V5 monitors in turn, for
// a benchmark to load in process or to hand to an agent process as its LX_SIM_CONFIG. The caller
// links the agent's objects and the simulator and has tests/agent on its include path.
#include <filesystem>
#include <fstream>
#include <string>

#include "StoredDocument.h"

namespace lxbench {

// The text of a world of `count` monitors (serial 50000000 + i, product "PX3" + (100 + i)), each
// with its store bytes in folder/<serial>.bin, and, when `screens`, each on a 1920 x 1080 screen of
// its own, side by side. Store files already in the folder are used as they are. "" when a store
// cannot be made or written. The agent's AdjustmentDataPath setting is left as it was.
inline std::string StoredWorld(int count, const std::filesystem::path& folder, bool screens) {
    auto& adjustmentData = lx::orvane::GetAgentSettings().AdjustmentDataPath;
    const lx::OptionalString previousAdjustmentData = adjustmentData;
    std::string monitors, screenList;
    bool made = true;
    for (int i = 0; i < count && made; ++i) {
        const bool g5 = i % 2 == 0;
        const std::string serial = std::to_string(50000000 + i), product = "PX3" + std::to_string(100 + i);
        const std::filesystem::path file = folder / (serial + ".bin");
        if (!std::filesystem::exists(file)) {
            const std::string bytes =
                lxtest::StoreBytes(g5 ? lxsim::Preset::SelfCalibrationG5 : lxsim::Preset::SelfCalibrationV5, serial,
                                   product, folder / "scratch");
            std::ofstream out(file, std::ios::binary);
            out << bytes;
            out.close();
            made = !bytes.empty() && out.good();
        }
        monitors += std::string("  <Monitor preset=\"") + (g5 ? "SelfCalibrationG5" : "SelfCalibrationV5") +
                    "\" serial=\"" + serial + "\" product=\"" + product + "\">\n    <StoreBlocks file=\"" +
                    file.string() + "\"/>\n  </Monitor>\n";
        if (screens)
            screenList += "  <Screen monitorSerial=\"" + serial + "\" monitorProduct=\"" + product + "\" x=\"" +
                          std::to_string(1920 * i) + "\" y=\"0\" width=\"1920\" height=\"1080\"/>\n";
    }
    adjustmentData = previousAdjustmentData;
    return made ? "<LxSim>\n" + monitors + screenList + "</LxSim>\n" : "";
}

}  // namespace lxbench
