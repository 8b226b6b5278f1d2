// lx_store_document <preset> <serial> <product> <file>: writes the raw store bytes of a simulated
// monitor that holds a monitor-information document, made by the agent's own writer, for the
// StoreBlocks child of a configured Monitor. Once stored, the document has ten colour modes, each
// with its calibration data and a complete profile policy (version and tone-curve kind from the
// list below), so an agent started over it makes a profile for every available mode. Exit code 0
// when the file was written whole.
#include <cstdio>
#include <cstring>
#include <exception>

#include "lx/WholeFile.h"

#include "StoredDocument.h"

namespace {

// The demo's ten modes: the presets' names, every policy complete, the kinds and versions mixed.
std::vector<lxtest::ModeRow> DemoModes() {
    struct Policy {
        const char* name;
        const char* version;
        const char* curve;
        bool reflectBlack;
    };
    const Policy policies[] = {
        {"Adobe RGB", "2.2", "Gamma value", false}, {"sRGB", "2.2", "Gamma value", false},
        {"EBU", "2.2", "LUT", false},               {"REC709", "4.2", "Gamma value", true},
        {"DCI", "4.2", "Parametric", false},        {"REC2020", "4.2", "LUT", true},
        {"Paper", "2.2", "Gamma value", true},      {"Calibration1", "2.2", "Parametric", true},
        {"Calibration2", "4.2", "LUT", false},      {"Calibration3", "4.2", "Gamma value", false},
    };
    std::vector<lxtest::ModeRow> modes;
    unsigned index = 0;
    for (const Policy& p : policies) {
        lxtest::ModeRow row{"Standard", index++, p.name};
        row.profileVersion = p.version;
        row.toneCurve = p.curve;
        row.reflectBlackLevels = p.reflectBlack;
        modes.push_back(row);
    }
    return modes;
}

}  // namespace

int main(int argc, char** argv) {
    lxsim::Preset preset;
    if (argc != 5 || !lxsim::PresetFromName(argv[1], &preset)) {
        std::fprintf(stderr, "usage: lx_store_document <preset> <serial> <product> <file>\n");
        return 2;
    }
    const std::filesystem::path file = argv[4];
    std::string bytes;
    try {
        bytes = lxtest::StoreBytes(preset, argv[2], argv[3], file.string() + ".scratch", DemoModes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lx_store_document: %s\n", e.what());
        return 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(file.string() + ".scratch", ignored);
    if (bytes.empty()) {
        std::fprintf(stderr, "lx_store_document: the document could not be written\n");
        return 1;
    }
    const lx::wholefile::Outcome written =
        lx::wholefile::Replace(file.string(), bytes.data(), bytes.size(), lx::wholefile::Rules{});
    if (!written.ok()) {
        std::fprintf(stderr, "lx_store_document: %s could not be written: %s\n", written.where.c_str(),
                     std::strerror(written.error));
        return 1;
    }
    return 0;
}
