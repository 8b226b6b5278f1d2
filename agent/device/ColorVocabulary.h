#pragma once
// The server's colour words and the monitor-control library's constants, and the product lists
// that decide how a monitor's document is stored and written. Names compare byte for byte.
#include <cstdint>
#include <string>
#include <vector>

namespace lx::orvane::device {

// Colour-temperature preset constant of a preset name; 0 when the name is unknown.
int ColorTemperatureNameToIndex(const std::string& name);
// Gamma preset constant; "PQ" is chosen by the clipping text. 0 when nothing matches.
int GammaNameToIndex(const std::string& name, const std::string& clipping);
// Gamut preset constant; 0 when nothing matches.
int GamutNameToIndex(const std::string& name);
// 1 -> 1.4, 2 -> 1.5, ... 17 -> 3.0; 0.0 for any other index.
double GammaIndexToValue(int index);

// Self-calibration slot flags (entries 0..9 the slots, entry 10 the standard slot) and the
// monitor's 16-bit mask (bits 0..9, bit 15 for the standard slot). Only entries equal to 1 count.
uint16_t PackSelfTargetEnable(const std::vector<int>& flags);
// Sets the entries of the set bits to 1 and never clears one; flags must hold 11 entries.
void UnpackSelfTargetEnable(uint16_t mask, std::vector<int>& flags);

// The current colour-mode index of a monitor; 0 on success, else the failed status with the
// index untouched.
int GetCurrentColorModeIndex(const std::string& serial, const std::string& product, unsigned& index);

// Products whose document is kept as eleven blocks (one per colour mode) with backup files.
bool IsModeDataModel(const std::string& product);
// Products whose data objects write their HLGSystemGamma elements (the model flag).
bool IsDataFlagModel(const std::string& product);

}  // namespace lx::orvane::device
