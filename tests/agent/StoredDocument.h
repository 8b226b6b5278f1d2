#pragma once
// A monitor-information document stored the way the agent stores it: its raw store bytes, made by
// the agent's own writer over an in-process simulated monitor, for a simulated world of another
// process to copy (the StoreBlocks child of a configured Monitor). The caller links the agent's
// objects and the simulator. The in-process simulator keeps no call journal afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ColourModeRows.h"
#include "base/AgentSettings.h"
#include "device/MonitorControl.h"
#include "lx/MonitorInfo.h"
#include "lxsim/Control.h"
#include "voctl.h"

namespace lxtest {

// Ten colour modes with the presets' names. Only the first two carry a profile policy here; once
// the document has passed through a monitor's store the other eight carry an empty one (the data
// model prints a bare ProfilePolicy element), so they stay without a profile: two usable modes.
inline std::vector<ModeRow> TenModes() {
    const char* names[] = {"Adobe RGB", "sRGB", "EBU", "REC709", "DCI", "REC2020", "Paper",
                           "Calibration1", "Calibration2", "Calibration3"};
    std::vector<ModeRow> modes;
    for (unsigned i = 0; i < 10; ++i) modes.push_back({"Standard", i, names[i], 1, i < 2});
    return modes;
}

// The raw store bytes of a monitor that holds the document of `modes`, made by the agent's own
// writer over an in-process simulated monitor (the simulator of the agent run only copies them).
// "" when the writer fails.
inline std::string StoreBytes(lxsim::Preset preset, const std::string& serial, const std::string& product,
                              const std::filesystem::path& scratch,
                              const std::vector<ModeRow>& modes = TenModes()) {
    // The in-process simulator decides on its journal file at its first call: none, while the
    // variable stays as it was for the agent runs started later.
    struct NoTrace {
        const char* previous = std::getenv("LX_SIM_TRACE");
        std::string saved = previous ? previous : "";
        NoTrace() { setenv("LX_SIM_TRACE", "", 1); }
        ~NoTrace() {
            if (previous) setenv("LX_SIM_TRACE", saved.c_str(), 1);
            else unsetenv("LX_SIM_TRACE");
        }
    } noTrace;
    lx::MonitorInfo info;
    info.UUID = "uuid-" + serial;
    lx::MonitorConfiguration configuration;
    configuration.ColorModeSettings = ModeSettings(modes);
    info.MonitorConfiguration = configuration;
    info.CalibrationModeResult = ModeResults(product, serial, modes);
    lxsim::World::reset();
    lxsim::World::addMonitor(preset, serial, product);
    VoCtrlFind(0, 0);
    std::filesystem::create_directories(scratch);
    lx::orvane::GetAgentSettings().AdjustmentDataPath = scratch.string();
    std::string bytes;
    Poco::SharedPtr<lx::orvane::device::MonitorControl> control =
        lx::orvane::device::MonitorControl::create(serial, product);
    if (!control || control->writeAdjustmentData(info.ToXMLString(true)) != 0) return "";
    lxsim::Monitor m;
    if (!lxsim::World::monitor(serial, product, &m)) return "";
    for (const std::vector<uint8_t>& block : m.store.blocks) bytes.append(block.begin(), block.end());
    lxsim::World::reset();
    return bytes;
}

// A simulated world (an LX_SIM_CONFIG document) of a G5 (PX3301, 10000001) and a V5 (PX3306,
// 20000002) whose stores hold the document, each on a screen of its own; the store files go
// into `root` (made once: a later call names the same files). The first screen is firstWidth
// pixels wide, so a second call with another width is a screen change. "" when a store cannot
// be made.
inline std::string StoredG5AndV5World(const std::filesystem::path& root, int firstWidth = 1920) {
    const struct {
        lxsim::Preset preset;
        const char* serial;
        const char* product;
        const char* file;
    } monitors[] = {{lxsim::Preset::SelfCalibrationG5, "10000001", "PX3301", "g5.bin"},
                    {lxsim::Preset::SelfCalibrationV5, "20000002", "PX3306", "v5.bin"}};
    std::string world = "<LxSim>\n", screens;
    int x = 0;
    for (const auto& m : monitors) {
        if (!std::filesystem::exists(root / m.file)) {
            const std::string bytes = StoreBytes(m.preset, m.serial, m.product, root / "scratch");
            if (bytes.empty()) return "";
            std::ofstream out(root / m.file, std::ios::binary);
            out << bytes;
            out.close();
            if (!out) return "";
        }
        world += std::string("  <Monitor preset=\"") + (m.preset == lxsim::Preset::SelfCalibrationG5 ? "SelfCalibrationG5"
                                                                                                 : "SelfCalibrationV5") +
                 "\" serial=\"" + m.serial + "\" product=\"" + m.product + "\">\n    <StoreBlocks file=\"" +
                 (root / m.file).string() + "\"/>\n  </Monitor>\n";
        screens += std::string("  <Screen monitorSerial=\"") + m.serial + "\" monitorProduct=\"" + m.product +
                   "\" x=\"" + std::to_string(x) + "\" y=\"0\" width=\"" + std::to_string(x == 0 ? firstWidth : 1920) +
                   "\" height=\"1080\"/>\n";
        x += x == 0 ? firstWidth : 1920;
    }
    return world + screens + "</LxSim>\n";
}

}  // namespace lxtest
