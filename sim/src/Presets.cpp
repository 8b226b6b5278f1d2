// The monitor classes the simulator knows, each a starting point that tests and the XML
// configuration then edit.
#include "World.h"

namespace lxsim {

namespace {

// Value-initialising first leaves X, Y and Z at zero, so a preset's native colours carry only x
// and y.
colour Chromaticity(double x, double y) {
    colour c{};
    c.x = x;
    c.y = y;
    return c;
}

}  // namespace

NativeColours DefaultNativeColours() {
    NativeColours n;
    n.system.red = Chromaticity(0.6800, 0.3100);
    n.system.green = Chromaticity(0.2050, 0.7000);
    n.system.blue = Chromaticity(0.1500, 0.0550);
    n.system.white = Chromaticity(0.3127, 0.3290);
    n.system.black = Chromaticity(0.2700, 0.2800);
    return n;
}

}  // namespace lxsim

namespace lxsim::detail {

namespace {

// The mode codes here are sparse, unlike IndexedModes. The third field is 1 for picture modes and
// 2 for the three calibration codes 28 to 30, which the self-calibration code treats as
// calibration slots.
std::vector<ColourMode> FineContrastModes() {
    // The G5 family lists its three calibration codes last.
    return {{32, "Adobe\x01RGB", 1}, {4, "sRGB", 1}, {19, "EBU", 1}, {18, "REC709", 1}, {20, "SMPTE-C", 1},
            {21, "DCI", 1},          {34, "Paper", 1}, {28, "CAL1", 2},  {29, "CAL2", 2}, {30, "CAL3", 2}};
}

std::vector<ColourMode> IndexedModes() {
    const char* names[] = {"Adobe\x01RGB", "sRGB", "EBU", "REC709", "DCI", "REC2020", "Paper",
                           "Calibration1", "Calibration2", "Calibration3"};
    std::vector<ColourMode> modes;
    // Each code equals its position, 0 to 9, and positions 7, 8 and 9 get 2 as their third field.
    for (int i = 0; i < 10; ++i) modes.push_back({i, names[i], i >= 7 ? 2 : 1});
    return modes;
}

// The products that keep one adjustment block per colour mode; their panels drive a 10-bit
// native LUT, every other product an 8-bit one.
bool ModeDataProduct(const std::string& product) {
    static const char* const kProducts[] = {"PX3304", "PX3302", "PX3305", "PX3306", "PX3307S", "PX3308X",
                                            "KV1105", "KV1104", "KV1104-Z", "KV1106S", "KV1107R"};
    for (const char* p : kProducts)
        if (product == p) return true;
    return false;
}

void Store(Monitor& m, unsigned blockSize, unsigned blockCount) {
    m.store.blockSize = blockSize;
    // Replaces any earlier store with blockCount zero-filled blocks of blockSize bytes.
    m.store.blocks.assign(blockCount, std::vector<uint8_t>(blockSize, 0));
}

}  // namespace

// Builds the common base first: identity, the shared supported features and the firmware pieces.
// Each preset family then adds its modes, features and store, and the native LUT depth follows
// from the product name.
Monitor MakePreset(Preset preset, const std::string& serial, const std::string& product) {
    Monitor m;
    m.serial = serial;
    m.product = product;
    m.preset = preset;
    m.supported = {"KZQPriority", "RangeExtensionSetting", "Clipping", "GamutIndex", "CompatibilityMode"};
    m.firmware.pieces = {"1.02", "2.10", "3.0"};
    switch (preset) {
    case Preset::SelfCalibrationG5:
    case Preset::SelfCalibrationG5Plus:
    case Preset::SelfCorrectionG5Plus:
        m.modes = FineContrastModes();
        m.currentMode = 1;
        // The plain G5 keeps one sub-slot per calibration code, while both Plus variants keep
        // five.
        m.selfIndexCount = preset == Preset::SelfCalibrationG5 ? 1 : 5;
        m.supported.insert(preset == Preset::SelfCorrectionG5Plus ? "SelfCorrection" : "SelfCalibration");
        m.supported.insert({"RangeExtension", "CalibrationExecutionTime", "MaxCandela", "Candela"});
        // Self-correction presets start on code 28, the first calibration code.
        if (preset == Preset::SelfCorrectionG5Plus) m.currentCalibrationFC = 28;
        m.sensorFlags = 0x02;
        Store(m, 65536, 1);
        break;
    case Preset::SelfCalibrationG5PlusFlat:
    case Preset::SelfCalibrationV5:
    case Preset::SelfCorrectionFlat:
        m.modes = IndexedModes();
        m.supported.insert("Mode");
        m.supported.insert(preset == Preset::SelfCorrectionFlat ? "SelfCorrection" : "SelfCalibration");
        m.supported.insert({"CalibrationExecutionTime", "MaxCandela", "Candela", "HLGSystemGammaClipping",
                            "Limited109Setting", "SignalInfoFrame", "SyncSignalEnable"});
        if (preset == Preset::SelfCalibrationV5) {
            m.supported.insert({"SelfCalibrationV5", "MediaEmu", "XYZFormat", "REC709GamutWarningForREC2020",
                                "BrightRegulator"});
            m.selfCalLutSize = 1024;
        }
        if (preset == Preset::SelfCorrectionFlat) m.currentCalibrationFC = 28;
        m.selfTargetCount = 12;
        m.sensorFlags = 0x40;
        Store(m, 8192, 12);
        break;
    case Preset::UnsupportSelf:
    case Preset::KVFlatSingle:
    case Preset::KVFlatMulti:
        m.modes = IndexedModes();
        m.supported.insert("Mode");
        // Only KVFlatSingle gets a single 65536-byte block. UnsupportSelf and KVFlatMulti get
        // twelve 8192-byte blocks.
        if (preset == Preset::KVFlatSingle) Store(m, 65536, 1);
        else Store(m, 8192, 12);
        break;
    }
    // This depends on the product name, not the preset, so a preset given an unlisted product
    // keeps an 8-bit LUT.
    m.nativeLutDepth = ModeDataProduct(product) ? 10 : 8;
    // FixShape runs on the finished monitor, after every preset-specific field is set.
    FixShape(m);
    return m;
}

}  // namespace lxsim::detail
